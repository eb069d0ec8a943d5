// A Qt Widgets window with a one-line, a multi-line, a password and a rich
// field, driven line by line on stdin, for tests that read it over AT-SPI.
// The rich field takes pasted HTML and pictures.
//   focus <field>                 give the field the keyboard focus
//   text <field> <text>           set its text ("\n" and "\u" escapes)
//   select <field> <from> <to>    select UTF-16 units [from, to) (caret at `to`)
//   copy <text>                   put the text on the clipboard, as a user's copy
//   clipboard-is <text>           "ok" when the clipboard's text is that, else "bad"
//   copy-rich <text>              put the text on the clipboard as HTML (bold) and plain text
//   clipboard-plain <text>        "ok" when the clipboard holds that text and no HTML, else "bad"
//   value <field> <text>          "ok" when the field's whole text is that, else "bad"
//                                 (a picture in the rich field is U+FFFC)
//   html-has <field> <fragment>   "ok" when the rich field's HTML holds the fragment
//   images <field> <n>            "ok" when the rich field holds n decoded pictures
//   returns <field> <n>           "ok" when Return was pressed n times in the one-line field
// Each command is answered "ok"; "ready" comes once the window is shown.
// The window has an Edit menu whose Paste (Ctrl+V) pastes into the focused
// field.
//   open-second                   show a second top-level window of this process
//                                 with a multi-line field named "second"
// Started with "--columns" it shows instead a window of labels in two
// columns, with a hidden label and a password field that must not be read,
// and answers every command "ok"; "--labels N" adds N labels below them.

#include "Features/Dictation/SelfTest/Editor/PictureTextEdit.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QLineEdit>
#include <QtCore/QMimeData>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

QString unescape(const QString &in)
{
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != u'\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const QChar next = in[++i];
        if (next == u'n') {
            out += u'\n';
        } else if (next == u'U' && i + 8 < in.size()) {
            const char32_t cp = in.mid(i + 1, 8).toUInt(nullptr, 16);
            out += QString::fromUcs4(&cp, 1);
            i += 8;
        } else {
            out += next;
        }
    }
    return out;
}

// A rich field that also takes pasted pictures, as the self-tests' editor.
class RichField final : public Velto::PictureTextEdit {
public:
    using PictureTextEdit::PictureTextEdit;

    int pictures() const
    {
        int n = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat()) {
                    const QVariant image =
                        document()->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
                    n += image.canConvert<QImage>() && !image.value<QImage>().isNull() ? int(it.fragment().length())
                                                                                       : 0;
                }
            }
        return n;
    }
};

void answer(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

// Labels in two columns, each column's text given in its own rows.
int columns(QApplication &app)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Columns fixture"));
    auto *grid = new QGridLayout(&window);
    const QStringList left{QStringLiteral("Quarterly plan"), QStringLiteral("Ship the beta"),
                           QStringLiteral("Hire two engineers")};
    const QStringList right{QStringLiteral("Owner: Ada"), QStringLiteral("Due: Friday"),
                            QStringLiteral("Budget: open")};
    // Column by column, so the accessibility tree lists them that way.
    for (int row = 0; row < 3; ++row)
        grid->addWidget(new QLabel(left[row], &window), row, 0);
    for (int row = 0; row < 3; ++row)
        grid->addWidget(new QLabel(right[row], &window), row, 1);
    auto *hidden = new QLabel(QStringLiteral("Hidden draft"), &window);
    grid->addWidget(hidden, 3, 0);
    hidden->hide();
    auto *password = new QLineEdit(QStringLiteral("hunter2"), &window);
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, 3, 1);
    const qsizetype more = app.arguments().indexOf(QStringLiteral("--labels"));
    const int count = more > 0 && more + 1 < app.arguments().size() ? app.arguments().at(more + 1).toInt() : 0;
    for (int i = 0; i < count; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Cell %1").arg(i), &window), 4 + i / 40, i % 40);
    window.resize(420, 240);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        answer("ok");
    });
    answer("ready");
    return app.exec();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gedit"));
    if (app.arguments().contains(QStringLiteral("--columns")))
        return columns(app);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Focus fixture"));
    auto *layout = new QVBoxLayout(&window);
    auto *oneLine = new QLineEdit(&window);
    oneLine->setObjectName(QStringLiteral("one"));
    auto *multi = new QPlainTextEdit(&window);
    multi->setObjectName(QStringLiteral("multi"));
    auto *password = new QLineEdit(&window);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    auto *rich = new RichField(&window);
    rich->setObjectName(QStringLiteral("rich"));
    int returns = 0;
    QObject::connect(oneLine, &QLineEdit::returnPressed, [&returns] { ++returns; });
    auto *bar = new QMenuBar(&window);
    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction *paste = edit->addAction(QStringLiteral("&Paste"));
    paste->setShortcut(QKeySequence(QKeySequence::Paste));
    QObject::connect(paste, &QAction::triggered, [] {
        QWidget *focused = QApplication::focusWidget();
        if (auto *line = qobject_cast<QLineEdit *>(focused))
            line->paste();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
            plain->paste();
        else if (auto *richEdit = qobject_cast<QTextEdit *>(focused))
            richEdit->paste();
    });
    layout->setMenuBar(bar);
    layout->addWidget(oneLine);
    layout->addWidget(multi);
    layout->addWidget(password);
    layout->addWidget(rich);
    window.resize(400, 400);
    window.show();
    window.activateWindow();
    // A second window of the same process, once asked for.
    std::unique_ptr<QWidget> second;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).chopped(1);
        const QStringList parts = line.split(u' ');
        QWidget *field = parts.size() > 1 ? window.findChild<QWidget *>(parts[1]) : nullptr;
        if (!field && second && parts.size() > 1)
            field = second->findChild<QWidget *>(parts[1]);
        if (parts[0] == QLatin1String("open-second") && !second) {
            second = std::make_unique<QWidget>();
            second->setWindowTitle(QStringLiteral("Focus fixture, second window"));
            auto *secondLayout = new QVBoxLayout(second.get());
            auto *secondField = new QPlainTextEdit(second.get());
            secondField->setObjectName(QStringLiteral("second"));
            secondLayout->addWidget(secondField);
            second->setGeometry(420, 0, 300, 300);
            // The focus stays where it is until "focus second": the window
            // is not activated, nor its field focused, when shown.
            second->setAttribute(Qt::WA_ShowWithoutActivating);
            secondField->setFocusPolicy(Qt::ClickFocus);
            second->show();
        } else if (parts[0] == QLatin1String("focus") && field) {
            if (field->window() != &window)
                field->window()->raise();
            field->window()->activateWindow();
            field->setFocus();
        } else if (parts[0] == QLatin1String("text") && field) {
            const QString text = unescape(line.section(u' ', 2));
            if (auto *edit = qobject_cast<QLineEdit *>(field))
                edit->setText(text);
            else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
                plain->setPlainText(text);
            else if (auto *richEdit = qobject_cast<QTextEdit *>(field))
                richEdit->setPlainText(text);
        } else if (parts[0] == QLatin1String("select") && field && parts.size() == 4) {
            const int from = parts[2].toInt(), to = parts[3].toInt();
            if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                edit->setSelection(from, to - from);
            } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
                QTextCursor cursor = plain->textCursor();
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                plain->setTextCursor(cursor);
            }
        }
        if (parts[0] == QLatin1String("copy-rich")) {
            const QString text = unescape(line.section(u' ', 1));
            auto *data = new QMimeData;
            data->setHtml(QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>"));
            data->setText(text);
            QApplication::clipboard()->setMimeData(data);
            answer("ok");
            return;
        }
        if (parts[0] == QLatin1String("clipboard-plain")) {
            const QMimeData *data = QApplication::clipboard()->mimeData();
            const bool plain = data && !data->hasHtml() && data->text() == unescape(line.section(u' ', 1));
            answer(plain ? "ok" : "bad");
            return;
        }
        if (parts[0] == QLatin1String("copy")) {
            QApplication::clipboard()->setText(unescape(line.section(u' ', 1)));
        } else if (parts[0] == QLatin1String("clipboard-is")) {
            answer(QApplication::clipboard()->text() == unescape(line.section(u' ', 1)) ? "ok" : "bad");
            return;
        } else if (parts[0] == QLatin1String("value") && field) {
            QString now;
            if (auto *e = qobject_cast<QLineEdit *>(field))
                now = e->text();
            else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
                now = plain->toPlainText();
            else if (auto *richEdit = qobject_cast<QTextEdit *>(field))
                now = richEdit->toPlainText();
            answer(now == unescape(line.section(u' ', 2)) ? "ok" : "bad");
            return;
        }
        if (parts[0] == QLatin1String("html-has") && field == rich) {
            answer(rich->toHtml().contains(unescape(line.section(u' ', 2))) ? "ok" : "bad");
            return;
        }
        if (parts[0] == QLatin1String("images") && field == rich && parts.size() == 3) {
            answer(rich->pictures() == parts[2].toInt() ? "ok" : "bad");
            return;
        }
        if (parts[0] == QLatin1String("returns") && field == oneLine && parts.size() == 3) {
            answer(returns == parts[2].toInt() ? "ok" : "bad");
            return;
        }
        answer("ok");
    });
    answer("ready");
    return app.exec();
}
