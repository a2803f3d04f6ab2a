#!/usr/bin/env python3
"""The library guide's C snippets as a reader copies them: each fenced C
block of docs/library.md becomes the body of a function of one program, with
the names the guide takes as given (COUNT, the matrices, the targets, the
frame, markers, priorities, shown_as, work, drawn, dt) defined beside it;
the program is compiled as C99 with warnings as errors, linked with the
library and run, and must exit 0.

Usage: c_snippets.py GUIDE CC INCLUDE_DIR LIBRARY FOLDER"""
import os
import re
import subprocess
import sys

PRELUDE = r"""#include <pathwick/marker.h>
#include <stdlib.h>

#define COUNT 40
static float model_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static float projection[16] = {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
static float targets[3 * COUNT];
static const pw_marker_frame frame = {800, 600, 24, 24, 24, 24, PW_MARKER_RECTANGLE};
static pw_marker markers[COUNT];
static float priority[COUNT];
static size_t shown_as[COUNT];
static int drawn[COUNT];
static void *work;
static float dt = 1.0f / 60;
"""


def main():
    guide, cc, include, library, folder = sys.argv[1:]
    with open(guide, encoding="utf-8") as f:
        blocks = re.findall(r"^```c\n(.*?)^```$", f.read(), re.S | re.M)
    if not blocks:
        sys.exit(f"c_snippets: no C block in {guide}")
    source = [PRELUDE]
    for n, block in enumerate(blocks):
        source.append(f"static void snippet_{n}(void)\n{{\n{block}}}\n")
    calls = "".join(f"    snippet_{n}();\n" for n in range(len(blocks)))
    source.append(
        "int main(void)\n{\n"
        "    for (int i = 0; i < COUNT; ++i) { /* targets all round the camera */\n"
        "        targets[3 * i] = (float)(i % 7) - 3;\n"
        "        targets[3 * i + 1] = (float)(i % 5) - 2;\n"
        "        targets[3 * i + 2] = i % 3 ? -10.0f : 10.0f;\n"
        "    }\n"
        "    pw_marker_place_many(model_view, projection, targets, COUNT, &frame, markers);\n"
        "    work = malloc(pw_marker_spread_within_work_size(COUNT));\n"
        f"{calls}    return 0;\n}}\n")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "c_snippets")
    with open(program + ".c", "w", encoding="utf-8") as f:
        f.write("".join(source))
    build = [cc, "-std=c99", "-Wall", "-Wextra", "-Werror", "-Wno-unused-variable", "-I", include,
             program + ".c", library, "-lm", "-o", program]
    if subprocess.run(build).returncode != 0:
        sys.exit(f"c_snippets: the guide's C blocks do not build as they stand ({program}.c)")
    if subprocess.run([program]).returncode != 0:
        sys.exit("c_snippets: the guide's C blocks do not run")
    print(f"c_snippets: {len(blocks)} C blocks of {os.path.basename(guide)} built and run")


if __name__ == "__main__":
    main()
