"""Model index files: the NAM and RAP grid templates ("grid.bin", GRIB2 on each model's
Lambert conformal grid, made with ecCodes), their grid index tables ("index.dat"), the index
tables of the NDFD sectors ("ndfd/" + sector code + ".dat") and the text lists of products,
hours and regions that the model bar and the model builds read."""
import math
import os
import struct
import subprocess

import numpy as np

from sources import InputError

NCEP_EARTH_RADIUS = 6371229.0  # the NAM and RAP spherical earth (shape of the earth 6)
NDFD_EARTH_RADIUS = 6371200.0  # the NDFD spherical earth


class LambertGrid:
    """A Lambert conformal grid with one standard parallel, points from the south-west
    corner, rows south to north."""

    def __init__(self, nx, ny, lat1, lon1, lov, latin, dx, extents, radius=NCEP_EARTH_RADIUS):
        self.nx, self.ny, self.radius = nx, ny, radius
        self.lat1, self.lon1, self.lov, self.latin, self.dx = lat1, lon1, lov, latin, dx
        self.extents = extents  # west, south, east, north of the layer's rectangle
        phi = math.radians(latin)
        self.n = math.sin(phi)
        self.f = math.cos(phi) * math.tan(math.pi / 4 + phi / 2) ** self.n / self.n
        self.x1, self.y1 = self._plane(np.float64(lat1), np.float64(lon1))

    def _plane(self, lat, lon):
        rho = self.radius * self.f / np.tan(np.pi / 4 + np.radians(lat) / 2) ** self.n
        theta = self.n * np.radians(((lon - self.lov + 180.0) % 360.0) - 180.0)
        return rho * np.sin(theta), -rho * np.cos(theta)

    def cell(self, lat, lon):
        """Fractional (column, row) of a geographic position."""
        x, y = self._plane(lat, lon)
        return (x - self.x1) / self.dx, (y - self.y1) / self.dx

    def grib_rules(self):
        return [
            "set gridDefinitionTemplateNumber = 30;",
            f"set Nx = {self.nx};", f"set Ny = {self.ny};",
            f"set latitudeOfFirstGridPointInDegrees = {self.lat1};",
            f"set longitudeOfFirstGridPointInDegrees = {self.lon1};",
            f"set LaDInDegrees = {self.latin};", f"set LoVInDegrees = {self.lov};",
            f"set Dx = {round(self.dx * 1000)};", f"set Dy = {round(self.dx * 1000)};",
            f"set Latin1InDegrees = {self.latin};", f"set Latin2InDegrees = {self.latin};",
            "set latitudeOfSouthernPoleInDegrees = -90;",
            "set longitudeOfSouthernPoleInDegrees = 0;"]


class MercatorGrid:
    """A Mercator grid true at latitude lad, points from the south-west corner, rows south to
    north."""

    def __init__(self, nx, ny, lat1, lon1, lad, dx, extents, radius=NDFD_EARTH_RADIUS):
        self.nx, self.ny, self.radius = nx, ny, radius
        self.lat1, self.lon1, self.lad, self.dx = lat1, lon1, lad, dx
        self.extents = extents
        self.scale = radius * math.cos(math.radians(lad))
        self.y1 = self._northing(np.float64(lat1))

    def _northing(self, lat):
        return self.scale * np.log(np.tan(np.pi / 4 + np.radians(lat) / 2))

    def cell(self, lat, lon):
        x = self.scale * np.radians(((lon - self.lon1 + 180.0) % 360.0) - 180.0)
        return x / self.dx, (self._northing(lat) - self.y1) / self.dx

    def point(self, column, row):
        lat = 2 * math.atan(math.exp((self.y1 + row * self.dx) / self.scale)) - math.pi / 2
        lon = self.lon1 + math.degrees(column * self.dx / self.scale)
        return math.degrees(lat), (lon + 180.0) % 360.0 - 180.0

    def grib_rules(self):
        lat2, lon2 = self.point(self.nx - 1, self.ny - 1)
        return [
            "set gridDefinitionTemplateNumber = 10;",
            f"set Ni = {self.nx};", f"set Nj = {self.ny};",
            f"set latitudeOfFirstGridPointInDegrees = {self.lat1};",
            f"set longitudeOfFirstGridPointInDegrees = {self.lon1};",
            f"set latitudeOfLastGridPointInDegrees = {lat2:.6f};",
            f"set longitudeOfLastGridPointInDegrees = {lon2 % 360.0:.6f};",
            f"set LaDInDegrees = {self.lad};", "set orientationOfTheGridInDegrees = 0;",
            f"set Di = {round(self.dx * 1000)};", f"set Dj = {round(self.dx * 1000)};"]


NAM = LambertGrid(614, 428, 12.19, 226.541, 265.0, 25.0, 12191.0,
                  (-133.459, 12.19, -49.415987, 57.328))
RAP = LambertGrid(301, 225, 16.281, 233.862, 265.0, 25.0, 20318.0,
                  (-126.138, 16.281, -57.378719, 55.481819))

# The boxes the NDFD layers are placed on: west, south, east, north of each sector.
NDFD_SECTOR_BOXES = {
    "conus": (-121.554, 20.192, -60.808, 50.1), "neast": (-78.717, 38.698, -65.593, 47.088),
    "pacnwest": (-125.88, 39.494, -109.36, 50.595), "pacswest": (-123.13, 29.26, -108.22, 42.486),
    "nrockies": (-116.01, 39.44, -98.909, 50.306), "crrocks": (-113.79, 35.104, -100.27, 44.181),
    "srockies": (-114.88, 30.312, -101.32, 39.92), "nplains": (-105.38, 39.682, -90.525, 50.09),
    "crplains": (-104.97, 34.699, -92.626, 43.205), "splains": (-107.12, 25.106, -90.882, 37.948),
    "umissvly": (-100.2, 38.185, -85.332, 49.587), "crmissvy": (-95.381, 34.099, -83.903, 42.016),
    "smissvly": (-95.986, 28.606, -85.022, 36.588), "crgrlake": (-88.327, 38.761, -77.893, 47.49),
    "ergrlake": (-86.487, 39.252, -74.317, 46.615), "seast": (-90.897, 24.078, -77.588, 32.299),
    "midatlan": (-85.794, 31.39, -74.008, 39.309), "puertori": (-68.195, 16.829, -63.972, 19.747),
    "hawaii": (-161.625, 18.067, -153.969, 23.082),
}

# The NDFD grids. CONUS: 2.5 km Lambert conformal. Its sub-sectors are windows of the CONUS
# grid: their first point (latitude, longitude) and size. Puerto Rico (1.25 km) and Hawaii
# (2.5 km): Mercator true at 20 degrees north.
NDFD_CONUS = LambertGrid(2145, 1377, 20.191999, 238.445999, 265.0, 25.0, 2539.703,
                         NDFD_SECTOR_BOXES["conus"], NDFD_EARTH_RADIUS)
NDFD_CONUS_WINDOWS = [
    ("neast", 38.698340, 281.282667, 373, 457), ("pacnwest", 39.494507, 234.116886, 625, 423),
    ("pacswest", 29.260252, 236.864453, 623, 503), ("nrockies", 39.440278, 243.981460, 611, 455),
    ("crrocks", 35.104579, 246.204044, 507, 369), ("srockies", 30.311594, 245.120472, 533, 379),
    ("nplains", 39.682699, 254.612932, 503, 477), ("crplains", 34.698849, 255.027641, 445, 373),
    ("splains", 25.106398, 252.877067, 627, 549), ("umissvly", 38.184902, 259.798618, 489, 539),
    ("crmissvy", 34.099112, 264.618763, 393, 373), ("smissvly", 28.606117, 264.013321, 397, 367),
    ("crgrlake", 38.755957, 271.679775, 316, 434), ("ergrlake", 39.252414, 273.512706, 373, 383),
    ("seast", 24.078520, 269.102662, 485, 401), ("midatlan", 31.390286, 274.205773, 387, 399),
]
NDFD_GRIDS = {
    "conus": NDFD_CONUS,
    **{code: LambertGrid(nx, ny, lat1, lon1, NDFD_CONUS.lov, NDFD_CONUS.latin, NDFD_CONUS.dx,
                         NDFD_SECTOR_BOXES[code], NDFD_EARTH_RADIUS)
       for code, lat1, lon1, nx, ny in NDFD_CONUS_WINDOWS},
    "puertori": MercatorGrid(354, 258, 16.829, 291.805, 20.0, 1250.0,
                             NDFD_SECTOR_BOXES["puertori"]),
    "hawaii": MercatorGrid(321, 225, 18.067, 198.375, 20.0, 2500.0, NDFD_SECTOR_BOXES["hawaii"]),
}
# A box corner may lie this many cells from the grid's first or last point (the CONUS box's
# north-east corner is 2.4 cells from its last point).
NDFD_BOX_TOLERANCE = 3.0


def write_grid_file(grid, template, path):
    """A GRIB2 message on the grid (a constant field: only its geometry is read)."""
    rules = "\n".join(grid.grib_rules() + [
        "set shapeOfTheEarth = 1;", "set scaleFactorOfRadiusOfSphericalEarth = 0;",
        f"set scaledValueOfRadiusOfSphericalEarth = {int(grid.radius)};",
        "set iScansNegatively = 0;", "set jScansPositively = 1;",
        "set resolutionAndComponentFlags = 8;",
        "set values = {" + ",".join(["0"] * (grid.nx * grid.ny)) + "};", "write;", ""])
    rules_path = path + ".rules"
    with open(rules_path, "w", encoding="ascii") as f:
        f.write(rules)
    subprocess.run(["grib_filter", "-o", path, rules_path, template], check=True)
    os.remove(rules_path)


def check_projection(grid, path):
    """ecCodes' own positions of the grid points must fall on their cells in our projection."""
    out = subprocess.run(["grib_get_data", "-L", "%.6f %.6f", path], check=True,
                         stdout=subprocess.PIPE, text=True).stdout.split("\n")[1:]
    for k in (0, grid.nx - 1, grid.nx * (grid.ny // 2) + grid.nx // 3, grid.nx * grid.ny - 1):
        lat, lon, _ = (float(v) for v in out[k].split())
        column, row = grid.cell(np.float64(lat), np.float64(lon))
        if abs(column - k % grid.nx) > 0.01 or abs(row - k // grid.nx) > 0.01:
            raise InputError(f"{path}: point {k} projects to ({column}, {row})")


def check_sector(code, grid):
    """A sector grid lies where its layer is placed: the box's corners at the grid's first and
    last points; a CONUS window starts on a CONUS grid point."""
    west, south, east, north = grid.extents
    for (lat, lon), (column, row) in (((south, west), (0, 0)),
                                      ((north, east), (grid.nx - 1, grid.ny - 1))):
        at = grid.cell(np.float64(lat), np.float64(lon))
        if max(abs(at[0] - column), abs(at[1] - row)) > NDFD_BOX_TOLERANCE:
            raise InputError(f"NDFD sector {code}: box corner {lat}, {lon} lies at {at}")
    if isinstance(grid, LambertGrid) and grid is not NDFD_CONUS:
        at = NDFD_CONUS.cell(np.float64(grid.lat1), np.float64(grid.lon1))
        if max(abs(v - round(float(v))) for v in at) > 0.01:
            raise InputError(f"NDFD sector {code}: first point off the CONUS grid at {at}")


def write_index_table(grid, path):
    """Pairs (column, row) of the grid cell that each pixel of the layer's latitude/longitude
    rectangle shows (nearest cell), grid-sized, table rows from the south; (0, 0) marks a
    pixel outside the grid."""
    west, south, east, north = grid.extents
    lons = west + (np.arange(grid.nx) + 0.5) * (east - west) / grid.nx
    lats = south + (np.arange(grid.ny) + 0.5) * (north - south) / grid.ny
    lon, lat = np.meshgrid(lons, lats)
    column, row = grid.cell(lat, lon)
    column, row = np.rint(column).astype(np.int64), np.rint(row).astype(np.int64)
    outside = (column < 0) | (column >= grid.nx) | (row < 0) | (row >= grid.ny)
    column[outside] = 0
    row[outside] = 0
    np.stack([column, row], axis=-1).astype("<i4").tofile(path)


# --- text lists ------------------------------------------------------------------------------

REGIONS = [("conus", "CONUS"), ("neast", "Northeast"), ("pacnwest", "Pacific Northwest"),
           ("pacswest", "Pacific Southwest"), ("nrockies", "Northern Rockies"),
           ("crrocks", "Central Rockies"), ("srockies", "Southern Rockies"),
           ("nplains", "Northern Plains"), ("crplains", "Central Plains"),
           ("splains", "Southern Plains"), ("umissvly", "Upper Mississippi Valley"),
           ("crmissvy", "Central Mississippi Valley"), ("smissvly", "Southern Mississippi Valley"),
           ("crgrlake", "Central Great Lakes"), ("ergrlake", "Eastern Great Lakes"),
           ("seast", "Southeast"), ("midatlan", "Mid-Atlantic"), ("puertori", "Puerto Rico"),
           ("hawaii", "Hawaii"), ("guam", "Guam")]

# NDFD elements of the day 1-3 files: file, caption, forecast hours (start, step, count).
NDFD_ELEMENTS = [
    ("ds.temp.bin", "Temperature", (3, 3, 24)), ("ds.td.bin", "Dew Point", (3, 3, 24)),
    ("ds.maxt.bin", "Maximum Temperature", (24, 24, 3)),
    ("ds.mint.bin", "Minimum Temperature", (12, 24, 3)),
    ("ds.apt.bin", "Apparent Temperature", (3, 3, 24)),
    ("ds.rhm.bin", "Relative Humidity", (3, 3, 24)),
    ("ds.pop12.bin", "12 Hour Probability of Precipitation", (12, 12, 6)),
    ("ds.qpf.bin", "Quantitative Precipitation", (6, 6, 12)),
    ("ds.snow.bin", "Snow Amount", (6, 6, 8)), ("ds.sky.bin", "Sky Cover", (3, 3, 24)),
    ("ds.wspd.bin", "Wind Speed", (3, 3, 24)), ("ds.wgust.bin", "Wind Gust", (3, 3, 24)),
    ("ds.waveh.bin", "Wave Height", (6, 6, 12)),
    ("ds.conhazo.bin", "Convective Hazard Outlook", (24, 24, 3)),
    ("ds.ptornado.bin", "Tornado Probability", (24, 24, 1)),
    ("ds.phail.bin", "Hail Probability", (24, 24, 1)),
    ("ds.ptstmwinds.bin", "Damaging Wind Probability", (24, 24, 1)),
    ("ds.ptotsvrtstm.bin", "Total Severe Probability", (24, 24, 1)),
    ("ds.critfireo.bin", "Critical Fire Weather Outlook", (24, 24, 3)),
    ("ds.dryfireo.bin", "Dry Lightning Outlook", (24, 24, 3)),
]
NDFD_CONUS_ONLY = {"ds.conhazo.bin", "ds.ptornado.bin", "ds.phail.bin", "ds.ptstmwinds.bin",
                   "ds.ptotsvrtstm.bin", "ds.critfireo.bin", "ds.dryfireo.bin"}

# Model products: caption, level, variable, palette and palette mode, at hour 0 too.
SURFACE_PRODUCTS = [
    ("2m Temperature (K)", "2 m above ground", "TMP", "Air Temperature|1", True),
    ("2m Dew Point (K)", "2 m above ground", "DPT", "Air Temperature|1", True),
    ("2m Relative Humidity (%)", "2 m above ground", "RH", "Buoy Wave Height|2", True),
    ("Surface Wind Gust (m/s)", "surface", "GUST", "Wind Speed|1", True),
    ("Mean Sea Level Pressure (Pa)", "mean sea level", "PRMSL", "Air Temperature|1", True),
    ("Surface CAPE (J/kg)", "surface", "CAPE", "Smooth Reflectivity|1", True),
    ("Precipitable Water (kg/m^2)", "entire atmosphere (considered as a single layer)", "PWAT",
     "Smoothing One Hour Precipitation|1", True),
    ("Surface Visibility (m)", "surface", "VIS", "Black and White|1", True),
    ("500 mb Geopotential Height (gpm)", "500 mb", "HGT", "Air Temperature|1", True),
    ("850 mb Temperature (K)", "850 mb", "TMP", "Air Temperature|1", True),
    ("Total Precipitation (kg/m^2)", "surface", "APCP", "Smoothing Storm Total Precipitation|1",
     False),
]
REGIONAL_PRODUCTS = SURFACE_PRODUCTS[:4] + [
    ("Mean Sea Level Pressure (Pa)", "mean sea level", "MSLET", "Air Temperature|1", True),
    ("Composite Reflectivity (dBZ)", "entire atmosphere", "REFC", "Smooth Reflectivity|0", True),
] + SURFACE_PRODUCTS[5:]


def hours(start, step, stop, width=2):
    return [f"{h:0{width}d}" for h in range(start, stop + 1, step)]


def write_lines(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def write_product_lists(folder, products, prefix=""):
    for name, column in (("captions", 0), ("levels", 1), ("indices", 2), ("palettes", 3)):
        write_lines(os.path.join(folder, f"{prefix}{name}.dat"), [p[column] for p in products])


def write_text_lists(root):
    write_lines(os.path.join(root, "regions.dat"), [caption for _, caption in REGIONS[:19]])
    listing, names = [], []
    for code, _ in REGIONS:
        listing.append(f"AR.{code}")
        listing += [file for file, _, _ in NDFD_ELEMENTS
                    if code == "conus" or file not in NDFD_CONUS_ONLY]
    for file, caption, (start, step, count) in NDFD_ELEMENTS:
        names.append(f"{caption}|{file}")
        write_lines(os.path.join(root, "ndfd", "hours", file + ".dat"),
                    [f"+{start + k * step}h" for k in range(count)])
    write_lines(os.path.join(root, "ndfd", "ndfd.dat"), listing)
    write_lines(os.path.join(root, "ndfd", "product_names.dat"), names)

    gfs = os.path.join(root, "gfs")
    write_lines(os.path.join(gfs, "hours.dat"), hours(0, 3, 192) + hours(204, 12, 384))
    write_product_lists(gfs, [p for p in SURFACE_PRODUCTS if p[4]], "0hr_")
    write_product_lists(gfs, SURFACE_PRODUCTS, "6hr_")
    nam = os.path.join(root, "nam")
    write_lines(os.path.join(nam, "hours.dat"), hours(0, 1, 36) + hours(39, 3, 84))
    write_product_lists(nam, REGIONAL_PRODUCTS)
    rap = os.path.join(root, "rap")
    write_lines(os.path.join(rap, "hours.dat"), hours(0, 1, 21))
    write_product_lists(rap, REGIONAL_PRODUCTS)


def build(inputs, out_dir):
    root = os.path.join(out_dir, "data", "model_indices")
    template = inputs.path("debian:/usr/share/eccodes/samples/GRIB2.tmpl")
    for name, grid in (("nam", NAM), ("rap", RAP)):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        grid_file = os.path.join(folder, "grid.bin")
        write_grid_file(grid, template, grid_file)
        check_projection(grid, grid_file)
        write_index_table(grid, os.path.join(folder, "index.dat"))
    # Each NDFD sector grid is checked against ecCodes and its box, then only its index kept.
    folder = os.path.join(root, "ndfd")
    os.makedirs(folder, exist_ok=True)
    for code, grid in NDFD_GRIDS.items():
        check_sector(code, grid)
        check_file = os.path.join(folder, code + ".grib")
        write_grid_file(grid, template, check_file)
        check_projection(grid, check_file)
        os.remove(check_file)
        write_index_table(grid, os.path.join(folder, code + ".dat"))
    write_text_lists(root)
