#!/usr/bin/env python3
"""Writes the program's Windows icon (voma.ico beside this script) from its
picture in app/assets: six sizes, from the taskbar's smallest to the Explorer's
largest. Run again whenever the picture changes; needs Pillow (python3-pil)."""
import pathlib
import sys

from PIL import Image

SIZES = [16, 24, 32, 48, 64, 256]


def main() -> int:
    here = pathlib.Path(__file__).resolve().parent
    source = here.parent.parent / "app" / "assets" / "program" / "voma.png"
    target = here / "voma.ico"
    picture = Image.open(source).convert("RGBA")
    picture.save(target, format="ICO", sizes=[(size, size) for size in SIZES])
    print(f"{target}: {len(SIZES)} images")
    return 0


if __name__ == "__main__":
    sys.exit(main())
