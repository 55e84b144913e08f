#!/usr/bin/env python3
"""Writes the demo's Frames.ini: frames over the demo station's parameters.

usage: make_demo_frames.py FRAMES_INI

Each frame is one entry of FRAMES: a trend frame is ("trend", name, bands),
bands being lists of parameter references "N<camera>: <ProgID>"; a table
frame is ("table", name, references).
"""
import sys

FRAMES = [
    ("trend", "Boiler", [
        ["N1: TP101", "N1: PT102"],
        ["N2: FT103"],
        ["N1: LT104", "N2: LT104"],
    ]),
    ("table", "Levels", ["N1: LT104", "N2: LT104", "N3: TP101"]),
    # Analog values, a counter, the density with its ConfigUPO-driven units
    # and two bits of ConfigUPO.
    ("trend", "Process", [
        ["N1: TP101", "N1: PT102"],
        ["N1: FT103", "N1: LT104", "N1: ST105"],
        ["N1: DN115", "N1: DU116", "N1: RUN117"],
        ["N1: CNT106"],
    ]),
    # The table window's frame: values of the first two cameras' parameters,
    # bit parameters included.
    ("table", "Boiler house table", ["N1: TP101", "N1: PT102", "N1: FT103", "N1: LT104", "N1: ST105", "N1: DN115",
                                     "N1: DU116", "N1: RUN117", "N1: CNT106", "N2: TP101", "N2: PT102", "N2: LT104",
                                     "N2: RUN117"]),
    # One parameter of every camera in one band, and bands of camera 2.
    ("trend", "Cameras", [
        ["N1: TP101", "N2: TP101", "N3: TP101", "N4: TP101"],
        ["N2: VP107", "N2: TR108"],
        ["N2: ST105"],
        ["N3: DU116", "N3: RUN117"],
    ]),
]


def frame_lines(index, frame):
    kind, name, body = frame
    lines = ["[Frame %d]" % index, " <%s>" % name,
             " <%s>" % ("FRAME_TREND" if kind == "trend" else "FRAME_TABLE"),
             " <FRAME_CURRENT>", " <DVR>"]
    if kind == "trend":
        lines += ["   {" + "".join("<%s>" % r for r in band) + "}" for band in body]
        lines.append(" <-->")
    else:
        lines.append(" {" + "".join("<%s>" % r for r in body) + "}")
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lines = []
    for i, frame in enumerate(FRAMES, 1):
        lines += frame_lines(i, frame)
    with open(sys.argv[1], "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("utf-8"))


if __name__ == "__main__":
    main()
