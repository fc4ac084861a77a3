"""The layering check on small made-up trees: it passes a tree whose
libraries depend one way and names the fault in each broken one."""

import os
import tempfile
import unittest

from check_layers import check

README = """# Project

## Layout

The libraries in layers, from the top down:

- `app`
- `gui`, `gui/extra`
- `core`

## Next
"""

# Files of a tree whose libraries depend one way.
CLEAN = {
    "core/Model.h": "#pragma once\n#include <vector>\n",
    "core/tests/ModelTests.cpp": '#include "gui/View.h"\n',  # tests aside
    "gui/View.h": '#include "core/Model.h"\n#include "Local.h"\n',
    "gui/Local.h": "",
    "gui/extra/Panel.h": '#include "gui/View.h"\n',
    "app/Main.cpp": '#include "gui/extra/Panel.h"\n',
}
TARGETS = [("core_lib", "core", ""), ("gui_lib", "gui", "core_lib"),
           ("extra_lib", "gui/extra", "gui_lib;$<TARGET_NAME_IF_EXISTS:core_lib>"),
           ("app_lib", "app", "extra_lib;GTest::gtest")]


class LayerCheck(unittest.TestCase):
    def run_check(self, files=None, targets=None, readme=README):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN, **(files or {})}.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            with open(os.path.join(root, "README.md"), "w") as f:
                f.write(readme)
            with open(os.path.join(root, "targets.tsv"), "w") as f:
                f.writelines("\t".join(t) + "\n" for t in (targets or TARGETS))
            problems, *_ = check(root, os.path.join(root, "targets.tsv"), os.path.join(root, "README.md"))
            return "\n".join(problems)

    def test_one_way_tree_passes(self):
        self.assertEqual(self.run_check(), "")

    def test_faults_are_named(self):
        cases = [
            ("two-way include", {"core/Model.cpp": '#include "gui/View.h"\n'}, None, README,
             ["core -> gui goes up", "core/Model.cpp:1 includes gui/View.h", "libraries in a circle: core, gui"]),
            ("relative include upwards", {"core/Model.cpp": '#include "../app/Main.cpp"\n'}, None, README,
             ["core -> app goes up"]),
            ("circle within a layer", {"gui/Local.h": '#include "gui/extra/Panel.h"\n'}, None, README,
             ["libraries in a circle: gui, gui/extra"]),
            ("link upwards", {}, TARGETS + [("core_extra", "core", "gui_lib")], README,
             ["core -> gui goes up the layer list: core_extra links gui_lib"]),
            ("include without a link", {"gui/extra/Panel.h": '#include "core/Model.h"\n'},
             [("core_lib", "core", ""), ("gui_lib", "gui", ""), ("extra_lib", "gui/extra", "gui_lib"),
              ("app_lib", "app", "extra_lib")], README,
             ["gui includes core without linking it: gui/View.h:1 includes core/Model.h",
              "gui/extra includes core without linking it"]),
            ("library missing from the list", {"tools/Tool.cpp": ""}, TARGETS + [("tool_lib", "tools", "")], README,
             ["tools: a library folder that the README's layer list does not name"]),
            ("stale entry", {}, None, README.replace("- `core`", "- `core`, `gone`"),
             ["gone: named in the README's layer list but no library lives there"]),
        ]
        for what, files, targets, readme, expected in cases:
            with self.subTest(what):
                report = self.run_check(files, targets, readme)
                for text in expected:
                    self.assertIn(text, report)


if __name__ == "__main__":
    unittest.main()
