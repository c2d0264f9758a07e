"""The standard background: a world image of the whole globe and a detail image over the
base map's area, land taken from the NASA earth image and clipped by a GSHHG land/water mask
(lakes, the Great Lakes among them, count as water), water one plain ocean colour. Each is
written twice: as a Windows bitmap (the reference image, also usable as a custom background)
and as a DDS file of DXT1 blocks, which the program hands to the device as stored: no decoding,
no colour keying (no pixel carries the key), an eighth of the memory of 32-bit pixels."""
import os
import struct
import subprocess

import numpy as np

from sources import InputError

# The built-in georeference of the base map (degrees per pixel; origin 180 W, 90 N).
PIXEL_WIDTH = 0.016666251557
PIXEL_HEIGHT = -0.016666003976
DETAIL_SIZE = (8192, 4096)   # the detail layer's extents in map pixels
WORLD_SIZE = (2048, 1024)    # the world layer covers the globe
# The renderer keys out this colour (red 2, green 5, blue 20); no pixel may carry it.
COLOUR_KEY = (2, 5, 20)
OCEAN = (14, 30, 72)


def read_earth_image(path, work_dir):
    """The NASA image as an array of rows of (red, green, blue), 180 W at the left edge."""
    ppm = os.path.join(work_dir, "earth.ppm")
    subprocess.run(["convert", path, "-depth", "8", ppm], check=True)
    with open(ppm, "rb") as f:
        data = f.read()
    os.remove(ppm)
    header = data.split(maxsplit=4)
    if header[0] != b"P6" or int(header[3]) != 255:
        raise InputError(f"{path} did not convert to an 8-bit image")
    width, height = int(header[1]), int(header[2])
    pixels = np.frombuffer(header[4], dtype=np.uint8, count=width * height * 3)
    return pixels.reshape(height, width, 3)


def land_mask(region, size, work_dir):
    """Boolean rows (north first) of pixel-registered land cells over region (W/E/S/N)."""
    grid = os.path.join(work_dir, "background_mask.nc")
    west, east, south, north = region
    subprocess.run(["gmt", "grdlandmask", f"-R{west!r}/{east!r}/{south!r}/{north!r}",
                    f"-I{size[0]}+n/{size[1]}+n", "-r", "-Di", "-N0/1/0/1/0", "-G" + grid],
                   check=True)
    raw = subprocess.run(["gmt", "grd2xyz", grid, "-ZTLc"], check=True,
                         stdout=subprocess.PIPE).stdout
    os.remove(grid)
    cells = np.frombuffer(raw, dtype=np.int8)
    if cells.size != size[0] * size[1]:
        raise InputError(f"background land mask has {cells.size} cells, not {size[0] * size[1]}")
    return cells.reshape(size[1], size[0]) > 0


def sample(earth, lons, lats):
    """Bilinear samples of the earth image at the given longitudes (columns) and latitudes
    (rows); the image wraps round the globe east to west."""
    height, width, _ = earth.shape
    x = (lons + 180.0) / 360.0 * width - 0.5
    y = np.clip((90.0 - lats) / 180.0 * height - 0.5, 0, height - 1)
    x0 = np.floor(x).astype(np.int64)
    y0 = np.minimum(np.floor(y).astype(np.int64), height - 2)
    fx = (x - x0)[None, :, None]
    fy = (y - y0)[:, None, None]
    x0 %= width
    x1 = (x0 + 1) % width
    rows0, rows1 = earth[y0].astype(np.float32), earth[y0 + 1].astype(np.float32)
    top = rows0[:, x0] * (1 - fx) + rows0[:, x1] * fx
    bottom = rows1[:, x0] * (1 - fx) + rows1[:, x1] * fx
    return top * (1 - fy) + bottom * fy


def compose(earth, mask, lons, lats, block=512):
    """Land pixels from the earth image, the rest ocean; rows of (red, green, blue)."""
    image = np.empty((len(lats), len(lons), 3), dtype=np.uint8)
    for start in range(0, len(lats), block):
        rows = slice(start, start + block)
        colours = np.rint(sample(earth, lons, lats[rows])).astype(np.uint8)
        colours[~mask[rows]] = OCEAN
        keyed = np.all(colours == COLOUR_KEY, axis=2)
        colours[keyed, 2] += 1
        image[rows] = colours
    return image


def write_bmp(path, image):
    """A 24-bit bottom-up Windows bitmap (rows padded to four bytes)."""
    height, width, _ = image.shape
    stride = (width * 3 + 3) & ~3
    pixels = np.zeros((height, stride), dtype=np.uint8)
    pixels[:, :width * 3] = image[::-1, :, ::-1].reshape(height, width * 3)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + pixels.size, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, pixels.size,
                            2835, 2835, 0, 0))
        f.write(pixels.tobytes())


def write_dxt1(bitmap, path):
    """The bitmap block-compressed (DXT1, one level) into a DDS file."""
    subprocess.run(["convert", bitmap, "-define", "dds:compression=dxt1",
                    "-define", "dds:mipmaps=0", "DXT1:" + path], check=True)


def write_background(folder, name, image):
    bitmap = os.path.join(folder, name + ".bmp")
    write_bmp(bitmap, image)
    write_dxt1(bitmap, os.path.join(folder, name + ".dds"))


def write_world_file(path):
    lines = [repr(PIXEL_WIDTH), "0", "0", repr(PIXEL_HEIGHT), "-180", "90"]
    with open(path, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def pixel_centres(origin, step, count):
    return origin + (np.arange(count) + 0.5) * step


def build(inputs, out_dir):
    folder = os.path.join(out_dir, "data", "map_cache", "background")
    os.makedirs(folder, exist_ok=True)
    earth = read_earth_image(inputs.path("debian:/usr/share/xplanet/images/earth.jpg"), out_dir)

    width, height = WORLD_SIZE
    mask = land_mask((-180.0, 180.0, -90.0, 90.0), WORLD_SIZE, out_dir)
    image = compose(earth, mask, pixel_centres(-180.0, 360.0 / width, width),
                    pixel_centres(90.0, -180.0 / height, height))
    write_background(folder, "BlueMarble_world", image)

    width, height = DETAIL_SIZE
    east, south = -180.0 + width * PIXEL_WIDTH, 90.0 + height * PIXEL_HEIGHT
    mask = land_mask((-180.0, east, south, 90.0), DETAIL_SIZE, out_dir)
    image = compose(earth, mask, pixel_centres(-180.0, PIXEL_WIDTH, width),
                    pixel_centres(90.0, PIXEL_HEIGHT, height))
    write_background(folder, "BlueMarble", image)
    write_world_file(os.path.join(folder, "BlueMarble.jgw"))
