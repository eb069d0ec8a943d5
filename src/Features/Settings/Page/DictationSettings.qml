pragma ComponentBehavior: Bound
import QtQuick
import Velto.Design
import Velto.Dictation.SettingsPane
import Velto.Settings

// The Dictation pane: the key and its picker, hands-free and sounds, the
// language and letters, the output, circling the screen, the per-app
// rules, the words the service knows and the privacy note. `pane` decides
// every text; each control writes its setting at once.
Column {
    id: root
    property SettingsPageHost host: null
    readonly property var settings: host ? host.settings : null
    // Dictation's view model, which the app makes and the host hands on.
    readonly property DictationPane pane: host ? host.dictationPane as DictationPane : null
    objectName: "dictationSettings"
    width: parent ? parent.width : 0
    spacing: 22
    // A picker left listening stops when the pane's view goes.
    Component.onDestruction: if (pane) pane.leave()

    SettingsHeading { text: "Dictation" }

    SettingsGroup {
        KeyRow { objectName: "keyRow"; pane: root.pane }
        RowDivider {}
        SettingsToggle {
            objectName: "handsFreeRow"
            title: "Hands-free on double press"
            isOn: root.settings ? root.settings.handsFree : false
            onToggled: (on) => root.settings.handsFree = on
        }
        RowDivider {}
        SettingsToggle {
            objectName: "soundsRow"
            title: "Sounds"
            isOn: root.settings ? root.settings.sounds : true
            onToggled: (on) => root.settings.sounds = on
        }
        RowDivider {}
        SettingsRow {
            objectName: "checkDictationRow"
            title: "Check dictation here"
            note: "Says whether your words would land in the field that has the focus."
            VeltoButton {
                objectName: "checkDictationButton"
                text: "Check"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                minWidth: 64
                onClicked: if (root.pane) root.pane.checkHere()
            }
        }
    }

    SettingsGroup {
        title: "Language"
        SettingsRow {
            objectName: "languageRow"
            title: "Language"
            note: root.pane ? root.pane.languageNote : ""
            Tabs {
                objectName: "languageTabs"
                options: root.pane ? root.pane.languageOptions : []
                selection: root.pane ? root.pane.languageText : ""
                onPicked: (option) => root.pane.pickLanguage(option)
            }
        }
        RowDivider {}
        SettingsRow {
            title: "Arabic in"
            Tabs {
                objectName: "arabicTabs"
                options: root.pane ? root.pane.arabicOptions : []
                selection: root.pane ? root.pane.arabicText : ""
                onPicked: (option) => root.pane.pickArabic(option)
            }
        }
    }

    SettingsGroup {
        title: "Output"
        SettingsRow {
            objectName: "outputRow"
            title: "Typed as"
            note: root.pane ? root.pane.outputNote : ""
            Tabs {
                objectName: "outputTabs"
                options: root.pane ? root.pane.outputOptions : []
                selection: root.pane ? root.pane.outputText : ""
                onPicked: (option) => root.pane.pickOutput(option)
            }
        }
    }

    SettingsGroup {
        title: "Circle to capture"
        SettingsToggle {
            objectName: "circleRow"
            title: "Circle to capture"
            isOn: root.settings ? root.settings.screenCaptures : true
            onToggled: (on) => root.settings.screenCaptures = on
        }
        RowDivider {
            visible: root.settings ? root.settings.screenCaptures : false
            height: visible ? implicitHeight : 0
        }
        SettingsToggle {
            objectName: "hideCircleRow"
            visible: root.settings ? root.settings.screenCaptures : false
            height: visible ? implicitHeight : 0
            title: "Hide from screen shares"
            note: root.host ? root.host.shareHidingNote : ""
            isOn: root.settings ? root.settings.hideCircle : true
            onToggled: (on) => root.settings.hideCircle = on
        }
    }

    SettingsGroup {
        title: "Per app"
        objectName: "perAppGroup"
        Repeater {
            model: root.pane ? root.pane.rules : []
            delegate: Column {
                id: ruleRow
                required property var modelData
                width: parent ? parent.width : 0
                PerAppRow { rule: ruleRow.modelData; pane: root.pane }
                RowDivider {}
            }
        }
        SettingsRow {
            objectName: "addAppRow"
            title: root.pane ? root.pane.addRowTitle : ""
            VeltoButton {
                id: addApp
                objectName: "addAppButton"
                text: "Add app"
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                minWidth: 76
                onClicked: {
                    const apps = root.pane.appChoices()
                    const items = apps.length === 0
                        ? [PopUp.header(root.pane.noAppsHeader)]
                        : apps.map(a => PopUp.item(a.name, "", false, () => root.pane.addApp(a.key, a.name)))
                    PopUp.show(items, addApp)
                }
            }
        }
    }

    SettingsGroup {
        title: "Words"
        SettingsRow {
            objectName: "wordsRow"
            title: "Words Velto knows"
            note: root.pane ? root.pane.wordsNote : ""
            VeltoButton {
                objectName: "wordsButton"
                text: root.pane ? root.pane.wordsButton : ""
                variant: ButtonLook.Secondary
                size: ButtonLook.Small
                minWidth: 64
                onClicked: root.pane.toggleEditing()
            }
        }
        RowDivider {
            visible: root.pane ? root.pane.editingWords : false
            height: visible ? implicitHeight : 0
        }
        Item {
            objectName: "wordsPanel"
            visible: root.pane ? root.pane.editingWords : false
            width: parent ? parent.width : 0
            height: visible ? panel.implicitHeight + 20 : 0
            Column {
                id: panel
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 10
                Row {
                    spacing: 8
                    WordField {
                        objectName: "newWordField"
                        placeholder: "A name or a term"
                        text: root.pane ? root.pane.newWord : ""
                        onTextEdited: root.pane.newWord = text
                        onSubmit: root.pane.addWord()
                    }
                    WordField {
                        objectName: "newSpellingField"
                        placeholder: "Heard as (optional)"
                        text: root.pane ? root.pane.newSpelling : ""
                        onTextEdited: root.pane.newSpelling = text
                        onSubmit: root.pane.addWord()
                    }
                    VeltoButton {
                        objectName: "addWordButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.pane ? root.pane.addButton : ""
                        enabled: root.pane ? root.pane.canAdd : false
                        variant: ButtonLook.Secondary
                        size: ButtonLook.Small
                        minWidth: 64
                        onClicked: root.pane.addWord()
                    }
                }
                Text {
                    objectName: "addError"
                    visible: text !== ""
                    width: parent.width
                    textFormat: Text.PlainText
                    text: root.pane ? root.pane.addError : ""
                    font: Theme.vtCaption
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                }
                FlowRow {
                    objectName: "wordChips"
                    visible: root.pane ? root.pane.words.length > 0 : false
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: root.pane ? root.pane.words : []
                        delegate: KnownWord {
                            required property var modelData
                            word: modelData
                            onRemove: root.pane.removeWord(modelData.id)
                        }
                    }
                }
            }
        }
    }

    SettingsGroup {
        title: "Privacy"
        PrivacyNote { objectName: "privacyNote"; pane: root.pane }
    }
}
