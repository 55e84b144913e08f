#!/usr/bin/env python3
"""Adds the demo's table frame to a Frames.ini (created when missing):
values of the first two cameras' parameters, bit parameters included."""
import sys

NAME = "Boiler house table"
PARAMS = ["N1: TP101", "N1: PT102", "N1: FT103", "N1: LT104", "N1: ST105", "N1: DN115", "N1: DU116",
          "N1: RUN117", "N1: CNT106", "N2: TP101", "N2: PT102", "N2: LT104", "N2: RUN117"]


def main(path):
    try:
        with open(path, "rb") as f:
            text = f.read()
    except FileNotFoundError:
        text = b""
    if text and not text.endswith(b"\r\n"):
        text += b"\r\n"
    number = text.count(b"[Frame ") + 1
    lines = ["[Frame %d]" % number, " <%s>" % NAME, " <FRAME_TABLE>", " <FRAME_CURRENT>", " <DVR>",
             " {" + "".join("<%s>" % p for p in PARAMS) + "}"]
    with open(path, "wb") as f:
        f.write(text + "".join(line + "\r\n" for line in lines).encode())


if __name__ == "__main__":
    main(sys.argv[1])
