#!/usr/bin/env python3
"""scripts/floors on small trees: each way one folder uses another (a C++
include, a QML import, a CMake link) is seen running up a floor and as one
half of two features that use each other; a circle of includes that leaves a
folder of one floor and comes back is seen too.

    floors_test.py <scripts/floors>
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

FLOORS = None

# Two features and a design module, each declared once; a case adds the uses.
BASE = {
    "Design/CMakeLists.txt": "velto_library(velto_design SOURCES Theme.cpp)\n"
                             "velto_qml_module(velto_design URI Velto.Design LINT QML_FILES Button.qml)\n",
    "Design/Theme.h": "",
    "Design/Button.qml": "import QtQuick\nItem {}\n",
    "Features/Alpha/CMakeLists.txt": "velto_library(velto_alpha\n    SOURCES Alpha.cpp Alpha.h\n"
                                     "    DEPS velto_design Qt6::Core)  # a comment: velto_beta\n"
                                     "velto_qml_module(velto_alpha URI Velto.Alpha LINT QML_FILES AlphaView.qml)\n",
    "Features/Alpha/Alpha.h": '#include "Design/Theme.h"\n',
    "Features/Alpha/AlphaView.qml": "import QtQuick\nimport Velto.Design\nItem {}\n",
    "Features/Beta/CMakeLists.txt": "velto_library(velto_beta SOURCES Beta.cpp Beta.h DEPS velto_alpha)\n"
                                    "velto_qml_module(velto_beta URI Velto.Beta LINT QML_FILES BetaView.qml)\n",
    "Features/Beta/Beta.h": '#include "Features/Alpha/Alpha.h"\n',
    "Features/Beta/BetaView.qml": "import QtQuick\nimport Velto.Alpha\nItem {}\n",
    # The settings store below the features, the pages above them.
    "Features/Settings/CMakeLists.txt": "add_subdirectory(Store)\n"
                                        "velto_library(velto_settings_page SOURCES Page/Pane.cpp DEPS velto_beta)\n"
                                        "velto_qml_module(velto_settings_page URI Velto.Settings QML_FILES Page/P.qml)\n",
    "Features/Settings/Page/P.qml": "import Velto.Beta\nItem {}\n",
    "Features/Settings/Store/CMakeLists.txt": "velto_library(velto_settings SOURCES Settings.cpp Settings.h)\n",
    "Features/Settings/Store/Settings.h": "",
    "Features/Beta/BetaSettings.cpp": '#include "Features/Settings/Store/Settings.h"\n',
}

CASES = [
    # (name, files added or replaced, exit code, lines the output holds)
    # Beta uses Alpha and the settings store; the settings pages use Beta.
    ("a tree that keeps its floors", {}, 0, []),
    ("an include up a floor",
     {"Design/Theme.h": '#include "Features/Alpha/Alpha.h"\n'}, 1,
     ["upward: Design/Theme.h -> Features/Alpha/Alpha.h [include]"]),
    ("a QML import up a floor",
     {"Design/Button.qml": "import QtQuick\nimport Velto.Beta\nItem {}\n"}, 1,
     ["upward: Design/Button.qml: import Velto.Beta (Features/Beta) [import]"]),
    ("a link up a floor, through a variable",
     {"Design/CMakeLists.txt": BASE["Design/CMakeLists.txt"]
      + "set(more velto_alpha)\ntarget_link_libraries(velto_design PRIVATE ${more})\n"}, 1,
     ["upward: Design/CMakeLists.txt: velto_design links velto_alpha (Features/Alpha) [link]"]),
    ("two features that use each other through an import and a link",
     {"Features/Alpha/AlphaView.qml": "import QtQuick\nimport Velto.Beta\nItem {}\n"}, 1,
     ["two-way: Alpha <-> Beta",
      "Features/Alpha/AlphaView.qml: import Velto.Beta (Features/Beta) (Alpha -> Beta, import)",
      "Features/Beta/CMakeLists.txt: velto_beta links velto_alpha (Features/Alpha) (Beta -> Alpha, link)"]),
    ("two features that use each other through a link alone",
     {"Features/Alpha/CMakeLists.txt": BASE["Features/Alpha/CMakeLists.txt"].replace("velto_design Qt6", "velto_beta Qt6"),
      "Features/Beta/Beta.h": "", "Features/Beta/BetaView.qml": "Item {}\n"}, 1,
     ["two-way: Alpha <-> Beta"]),
    # A root whose header includes a part of another folder, whose source
    # includes the root's header again: the circle the unit hides.
    ("a circle of includes between two folders of one floor",
     {"App/Root.h": '#include "App/Parts/Part.h"\n', "App/Root.cpp": '#include "App/Root.h"\n',
      "App/Parts/Part.h": "", "App/Parts/Part.cpp": '#include "App/Parts/Part.h"\n#include "App/Root.h"\n'}, 1,
     ["circle: App/Parts/Part -> App/Root -> App/Parts/Part",
      "    App/Parts/Part.cpp -> App/Root.h", "    App/Root.h -> App/Parts/Part.h"]),
    ("a longer circle through three folders",
     {"App/Root.h": '#include "App/Parts/Part.h"\n', "App/Parts/Part.cpp": '#include "App/Views/View.h"\n',
      "App/Parts/Part.h": "", "App/Views/View.cpp": '#include "App/Root.h"\n', "App/Views/View.h": ""}, 1,
     ["circle: App/Parts/Part -> App/Views/View -> App/Root -> App/Parts/Part"]),
    ("the same includes one way only",
     {"App/Root.cpp": '#include "App/Parts/Part.h"\n', "App/Parts/Part.h": '#include "Features/Alpha/Alpha.h"\n',
      "App/Parts/Part.cpp": '#include "App/Parts/Part.h"\n'}, 0, []),
    ("two units of one folder that include each other are one piece",
     {"Features/Alpha/Other.h": '#include "Features/Alpha/Alpha.h"\n',
      "Features/Alpha/Alpha.cpp": '#include "Features/Alpha/Other.h"\n'}, 0, []),
    ("a module that imports another whole",
     {"Features/Alpha/CMakeLists.txt": BASE["Features/Alpha/CMakeLists.txt"]
      .replace("LINT QML_FILES", "LINT IMPORTS Velto.Beta QML_FILES")}, 1,
     ["Features/Alpha/CMakeLists.txt: imports Velto.Beta (Features/Beta) (Alpha -> Beta, import)"]),
]


class Floors(unittest.TestCase):
    def test_cases(self):
        for name, changes, code, lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                for path, text in {**BASE, **changes}.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text)
                run = subprocess.run([sys.executable, FLOORS, "--src", folder, "--arrows"],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for line in lines:
                    self.assertIn(line, run.stdout)
                if code == 0:
                    self.assertNotIn("upward:", run.stdout)
                    self.assertNotIn("two-way:", run.stdout)
                    self.assertNotIn("circle:", run.stdout)

    def test_arrows_name_every_kind(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for path, text in BASE.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text)
            run = subprocess.run([sys.executable, FLOORS, "--src", folder, "--arrows"],
                                 capture_output=True, text=True, check=True)
            self.assertIn("arrow: Beta -> Alpha (1 include, 1 import, 1 link)", run.stdout)
            self.assertIn("arrow: Beta -> Settings/Store (1 include)", run.stdout)
            self.assertIn("arrow: Settings -> Beta (1 import, 1 link)", run.stdout)


if __name__ == "__main__":
    FLOORS = sys.argv.pop(1)
    unittest.main()
