#!/usr/bin/env python3
# Writes the icon fixtures (run from tests/inputs/). PNGs are written byte by byte so their
# pixels are exact; GIF and JPEG files come from ImageMagick.
import os, struct, subprocess, zlib

def png(path, width, height, rows, colour_type=6, depth=8):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    raw = b''.join(b'\0' + row for row in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))

def rgba(*pixels):
    return b''.join(bytes(p) for p in pixels)

# 4 x 1 with alpha 255, 128, 0 and 64.
png('icons/alpha.png', 4, 1, [rgba((255, 0, 0, 255), (0, 0, 255, 128), (255, 255, 255, 0), (0, 255, 0, 64))])
# 2 x 3 opaque, for the size of the icon rectangle.
png('icons/opaque_2x3.png', 2, 3, [rgba((10, 20, 30, 255), (40, 50, 60, 255))] * 3)
# The sizes at and beyond the limits (1-bit grey, a few bytes each).
png('icons/wide_4096x1.png', 4096, 1, [bytes(512)], colour_type=0, depth=1)
png('malformed/icons/wide_4097x1.png', 4097, 1, [bytes(513)], colour_type=0, depth=1)
png('malformed/icons/claims_5000x5000.png', 5000, 5000, [bytes(625)] * 5000, colour_type=0, depth=1)
# A PNG cut off inside its picture data.
png('icons/_whole.png', 16, 16, [rgba(*[(200, 100, 50, 255)] * 16)] * 16)
data = open('icons/_whole.png', 'rb').read()
open('malformed/icons/truncated.png', 'wb').write(data[:60])
os.remove('icons/_whole.png')
open('malformed/icons/not_an_image.png', 'wb').write(b'This is a text file, not a picture.\n')

def magick(*args):
    subprocess.run(['convert', *args], check=True)

# 3 x 1: the key colour RGB(1, 255, 1), pure green and red; no transparency. ImageMagick's
# colour reduction would merge the two greens, so the palette is fixed in a PNG8 first.
png('icons/_keyed.png', 3, 1, [bytes([1, 255, 1, 0, 255, 0, 255, 0, 0])], colour_type=2)
magick('icons/_keyed.png', 'PNG8:icons/_keyed8.png')
magick('icons/_keyed8.png', 'icons/keyed.gif')
os.remove('icons/_keyed.png')
os.remove('icons/_keyed8.png')
# 3 x 1: red, transparent, pure green.
magick('-size', '1x1', 'xc:rgb(255,0,0)', 'xc:none', 'xc:rgb(0,255,0)', '+append', 'icons/transparent.gif')
magick('-size', '5x4', 'xc:rgb(128,128,128)', '-quality', '95', 'icons/grey_5x4.jpg')
magick('-size', '3x2', 'xc:rgb(0,0,200)', 'BMP3:icons/blue_3x2.bmp')
