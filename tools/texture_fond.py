#!/usr/bin/python3
# Makes the editor's background picture resources/textureFond.jpg: a dark
# blue-grey ground with two soft lights, a fine grain and a vignette, 2000 x 1432
# (twice the window) as a baseline JPEG. Needs python3-numpy and python3-pil.
# The build does not run this; the picture is committed.
import sys
import numpy as np
from PIL import Image, ImageFilter

L, H = 2000, 1432
sortie = sys.argv[1] if len(sys.argv) > 1 else "resources/textureFond.jpg"
rng = np.random.default_rng(20261216)

y, x = np.mgrid[0:H, 0:L].astype(np.float32)
u, v = x / L, y / H

# Ground: a vertical gradient from slate blue to near black.
haut = np.array([22, 30, 42], np.float32)
bas = np.array([7, 10, 15], np.float32)
image = haut * (1 - v[..., None]) + bas * v[..., None]

def lumiere(cx, cy, rx, ry, couleur, force):
    d = ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2
    return np.exp(-d)[..., None] * np.array(couleur, np.float32) * force

# A cool light behind the header on the left and a faint warm one low right.
image += lumiere(0.18, 0.05, 0.55, 0.45, [40, 95, 140], 0.55)
image += lumiere(0.92, 0.95, 0.45, 0.40, [90, 60, 30], 0.28)

# Slow diagonal sheen, like brushed stone.
image += (np.sin((u * 3.1 + v * 1.7) * np.pi) * 2.5)[..., None]

# Grain: a blurred coarse noise for texture and a fine noise for the surface.
grossier = Image.fromarray((rng.normal(128, 40, (H // 4, L // 4))).clip(0, 255).astype(np.uint8))
grossier = grossier.resize((L, H), Image.BICUBIC).filter(ImageFilter.GaussianBlur(6))
image += ((np.asarray(grossier, np.float32) - 128) * 0.09)[..., None]
image += rng.normal(0, 2.2, (H, L, 1)).astype(np.float32)

# Vignette.
r = np.sqrt(((u - 0.5) / 0.75) ** 2 + ((v - 0.5) / 0.8) ** 2)
image *= (1 - 0.45 * np.clip(r, 0, 1) ** 2.2)[..., None]

Image.fromarray(image.clip(0, 255).astype(np.uint8), "RGB").save(
    sortie, "JPEG", quality=86, progressive=False, optimize=True, subsampling=0)
