"""The built-in tables: radar sites, buoys, stations, forecast zones, cities and the land mask,
written as one C++ source compiled into the foundations library."""
import math
import os
import re
import subprocess
import unicodedata

import numpy as np

from sources import InputError

# The radar network's sites in their fixed table order, each with the place name that keeps the
# table alphabetical by place (Langley Hill is the one site appended at the end).
RADAR_SITES = [
    ("KABR", "Aberdeen"), ("KENX", "Albany"), ("KABX", "Albuquerque"), ("KAMA", "Amarillo"),
    ("PGUA", "Andersen AFB"), ("KFFC", "Atlanta"), ("KEWX", "Austin/San Antonio"),
    ("KBBX", "Beale AFB"), ("PABC", "Bethel"), ("KBLX", "Billings"), ("KBGM", "Binghamton"),
    ("KBMX", "Birmingham"), ("KBIS", "Bismarck"), ("KCBX", "Boise"), ("KBOX", "Boston"),
    ("KDGX", "Brandon"), ("KBRO", "Brownsville"), ("KBUF", "Buffalo"), ("KCXX", "Burlington"),
    ("KFDX", "Cannon AFB"), ("KICX", "Cedar City"), ("KCLX", "Charleston"),
    ("KRLX", "Charleston"), ("KCYS", "Cheyenne"), ("KLOT", "Chicago"), ("KCLE", "Cleveland"),
    ("KCAE", "Columbia"), ("KGWX", "Columbus AFB"), ("KCRP", "Corpus Christi"),
    ("KFWS", "Dallas/Ft Worth"), ("KDVN", "Davenport"), ("KFTG", "Denver"),
    ("KDMX", "Des Moines"), ("KDTX", "Detroit"), ("KDDC", "Dodge City"), ("KDOX", "Dover AFB"),
    ("KDLH", "Duluth"), ("KDYX", "Dyess AFB"), ("KEYX", "Edwards AFB"), ("KEVX", "Eglin AFB"),
    ("KEPZ", "El Paso"), ("KLRX", "Elko"), ("KBHX", "Eureka"), ("KVWX", "Evansville"),
    ("PAPD", "Fairbanks"), ("KFSX", "Flagstaff"), ("KHPX", "Fort Campbell"),
    ("KTYX", "Fort Drum"), ("KGRK", "Fort Hood"), ("KPOE", "Fort Polk"), ("KEOX", "Fort Rucker"),
    ("KSRX", "Fort Smith"), ("KFDR", "Frederick"), ("KAPX", "Gaylord"), ("KGGW", "Glasgow"),
    ("KGLD", "Goodland"), ("KMVX", "Grand Forks"), ("KUEX", "Grand Island"),
    ("KGJX", "Grand Junction"), ("KGRR", "Grand Rapids"), ("KTFX", "Great Falls"),
    ("KGRB", "Green Bay"), ("KGSP", "Greer"), ("KHDX", "Holloman AFB"), ("KHGX", "Houston"),
    ("KHTX", "Huntsville"), ("KIND", "Indianapolis"), ("KJKL", "Jackson"),
    ("KJAX", "Jacksonville"), ("KEAX", "Kansas City"), ("PHKI", "Kauai"), ("PAHG", "Kenai"),
    ("KBYX", "Key West"), ("PAKC", "King Salmon"), ("KMRX", "Knoxville"), ("PHKM", "Kohala"),
    ("KARX", "La Crosse"), ("KLCH", "Lake Charles"), ("KESX", "Las Vegas"),
    ("KDFX", "Laughlin AFB"), ("KILX", "Lincoln"), ("KLZK", "Little Rock"),
    ("KCBW", "Loring AFB"), ("KVTX", "Los Angeles"), ("KLVX", "Louisville"), ("KLBB", "Lubbock"),
    ("KMQT", "Marquette"), ("KMXX", "Maxwell AFB"), ("KMAX", "Medford"), ("KMLB", "Melbourne"),
    ("KNQA", "Memphis"), ("KAMX", "Miami"), ("PAIH", "Middleton Island"), ("KMAF", "Midland"),
    ("KMKX", "Milwaukee"), ("KMPX", "Minneapolis"), ("KMBX", "Minot AFB"),
    ("KMSX", "Missoula"), ("KMOB", "Mobile"), ("PHMO", "Molokai"), ("KVAX", "Moody AFB"),
    ("KMHX", "Morehead City"), ("KOHX", "Nashville"), ("KLIX", "New Orleans"),
    ("KOKX", "New York City"), ("PAEC", "Nome"), ("KAKQ", "Norfolk"), ("KLNX", "North Platte"),
    ("KIWX", "Northern Indiana"), ("KTLX", "Oklahoma City"), ("KOAX", "Omaha"),
    ("KPAH", "Paducah"), ("KPDT", "Pendleton"), ("KDIX", "Philadelphia"), ("KIWA", "Phoenix"),
    ("KPBZ", "Pittsburgh"), ("KSFX", "Pocatello"), ("KGYX", "Portland"), ("KRTX", "Portland"),
    ("KPUX", "Pueblo"), ("KRAX", "Raleigh"), ("KUDX", "Rapid City"), ("KRGX", "Reno"),
    ("KRIW", "Riverton"), ("KFCX", "Roanoke"), ("KJGX", "Robins AFB"), ("KDAX", "Sacramento"),
    ("KMTX", "Salt Lake City"), ("KSJT", "San Angelo"), ("KNKX", "San Diego"),
    ("KMUX", "San Francisco"), ("KHNX", "San Joaquin Valley"), ("TJUA", "San Juan"),
    ("KSOX", "Santa Ana Mountains"), ("KATX", "Seattle"), ("KSHV", "Shreveport"),
    ("KFSD", "Sioux Falls"), ("PACG", "Sitka"), ("PHWA", "South Shore"), ("KOTX", "Spokane"),
    ("KSGF", "Springfield"), ("KLSX", "St Louis"), ("KCCX", "State College"),
    ("KLWX", "Sterling"), ("KTLH", "Tallahassee"), ("KTBW", "Tampa"), ("KTWX", "Topeka"),
    ("KEMX", "Tucson"), ("KINX", "Tulsa"), ("KVNX", "Vance AFB"), ("KVBX", "Vandenberg AFB"),
    ("KICT", "Wichita"), ("KLTX", "Wilmington"), ("KILN", "Wilmington"), ("KYUX", "Yuma"),
    ("KLGX", "Langley Hill"),
]

LAND_MASK_COLUMNS = 720
LAND_MASK_ROWS = 360


def to_windows_1252(text):
    """8-bit text as the program keeps it; characters outside the code page lose their accents."""
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        plain = unicodedata.normalize("NFKD", text)
        return "".join(ch for ch in plain if not unicodedata.combining(ch)).encode(
            "cp1252", errors="replace")


def cpp_string(text):
    out = []
    for byte in to_windows_1252(text):
        ch = chr(byte)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 32 <= byte < 127:
            out.append(ch)
        else:
            out.append(f'\\{byte:03o}')
    return '"' + "".join(out) + '"'


def cpp_number(value):
    return repr(float(value))


# --- radar sites -----------------------------------------------------------------------------

def read_fixed_width(path):
    """Rows of a fixed-width table whose column widths come from its dashed second line."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().splitlines()
    header, dashes = lines[0], lines[1]
    spans = [(m.start(), m.end()) for m in re.finditer(r"-+", dashes)]
    names = [header[a:b].strip() for a, b in spans]
    return [{n: line[a:b].strip() for n, (a, b) in zip(names, spans)}
            for line in lines[2:] if line.strip()]


def radar_sites(path):
    rows = {row["ICAO"]: row for row in read_fixed_width(path) if row["STNTYPE"] == "NEXRAD"}
    sites = []
    for site_id, name in RADAR_SITES:
        if site_id not in rows:
            raise InputError(f"radar site {site_id} is missing from {path}")
        row = rows[site_id]
        sites.append((f"{name}, {row['ST']}", site_id, float(row["LAT"]), float(row["LON"])))
    places = [place.lower() for place, *_ in sites[:-1]]
    if places != sorted(places) or len(set(places)) != len(places):
        raise InputError("radar place names no longer keep the table alphabetical")
    return sites


# --- buoys -----------------------------------------------------------------------------------

BUOY_POSITION = re.compile(r"^\s*([0-9.]+)\s+([NS])\s+([0-9.]+)\s+([EW])")


def buoys(path):
    result = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\r\n").split("|")
            match = BUOY_POSITION.match(fields[6]) if len(fields) > 6 else None
            if not match:
                raise InputError(f"buoy table line without a position: {line.strip()}")
            lat = float(match[1]) * (1 if match[2] == "N" else -1)
            lon = float(match[3]) * (1 if match[4] == "E" else -1)
            result.append((fields[0].strip(), fields[1].strip(), fields[2].strip(),
                           fields[4].strip(), lat, lon))
    result.sort(key=lambda b: b[0])
    return result


# --- world stations --------------------------------------------------------------------------

STATION_LAT = re.compile(r"^(\d{1,2})-(\d{1,2})(?:-(\d{1,2}))?([NS])$")
STATION_LON = re.compile(r"^(\d{1,3})-(\d{1,2})(?:-(\d{1,2}))?([EW])$")


def degrees(match):
    value = int(match[1]) + int(match[2]) / 60 + int(match[3] or 0) / 3600
    return -value if match[4] in "SW" else value


def stations(path):
    """ICAO stations with a position; the list's columns shift on some lines, so the first
    latitude-shaped and longitude-shaped fields are the position."""
    result = {}
    skipped = 0
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = [field.strip() for field in line.rstrip("\r\n").split(";")]
            if len(fields) < 9 or not re.fullmatch(r"[A-Z0-9]{4}", fields[0]):
                skipped += 1
                continue
            lat = next((m for m in map(STATION_LAT.match, fields[4:]) if m), None)
            lon = next((m for m in map(STATION_LON.match, fields[4:]) if m), None)
            if not lat or not lon:
                skipped += 1
                continue
            result.setdefault(fields[0], (fields[3], fields[0], degrees(lat), degrees(lon)))
    if skipped > len(result) // 100:
        raise InputError(f"{path}: {skipped} station lines unreadable, the format has changed")
    return [result[key] for key in sorted(result)]


# --- forecast zones --------------------------------------------------------------------------

def forecast_zones(path):
    """(code, latitude text, longitude text) of each public forecast zone's centroid; the
    source keeps positions in radians and codes as "azz017", the program "AZ017"."""
    import gzip
    zones = []
    code = None
    with gzip.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                code = line[1:-1]
            elif line.startswith("centroid") and code:
                lat, lon = (float(v) for v in line.split("=", 1)[1].strip(" ()").split(","))
                program_code = (code[:2] + code[3:]).upper()
                zones.append((program_code, f"{math.degrees(lat):.4f}", f"{math.degrees(lon):.4f}"))
    return zones


# --- cities ----------------------------------------------------------------------------------

def cities(npm_dir):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cities.js")
    out = subprocess.run(["node", script, npm_dir], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    rows = []
    for line in out.splitlines():
        name, lat, lon, population = line.split("\t")
        rows.append((name, float(lat), float(lon), int(population)))
    rows.sort(key=lambda r: (-r[3], r[0]))
    return rows


# --- land mask -------------------------------------------------------------------------------

def land_mask(work_dir):
    """720 x 360 half-degree cells from the south pole up, "3" land and "0" water (lakes
    count as water), each cell judged at its centre on the GSHHG coastlines."""
    grid = os.path.join(work_dir, "landmask.nc")
    subprocess.run(["gmt", "grdlandmask", "-R0/360/-90/90", "-I30m", "-r", "-Dl",
                    "-N0/1/0/1/0", "-G" + grid], check=True)
    raw = subprocess.run(["gmt", "grd2xyz", grid, "-ZBLf"], check=True,
                         stdout=subprocess.PIPE).stdout
    cells = np.frombuffer(raw, dtype="<f4")
    if cells.size != LAND_MASK_ROWS * LAND_MASK_COLUMNS:
        raise InputError(f"land mask has {cells.size} cells")
    return "".join("3" if v > 0.5 else "0" for v in cells)


# --- C++ source ------------------------------------------------------------------------------

def write_source(path, radar, buoy_rows, station_rows, zones, city_rows, mask, county_codes):
    def point(lat, lon):
        return f"{{{cpp_number(lon)}, {cpp_number(lat)}, 0}}"

    out = ["// Generated by datagen from public sources; do not edit.",
           '#include "foundations/map_data.h"', "", "namespace sq {", "namespace {", ""]
    out.append("constexpr TBuiltInRadarSite kRadarSites[] = {")
    out += [f"    {{{cpp_string(p)}, {cpp_string(i)}, {cpp_number(lat)}, {cpp_number(lon)}}},"
            for p, i, lat, lon in radar]
    out.append("};")
    out.append("constexpr TBuoy kBuoys[] = {")
    out += [f"    {{{cpp_string(i)}, {cpp_string(o)}, {cpp_string(k)}, {cpp_string(n)}, "
            f"{point(lat, lon)}}}," for i, o, k, n, lat, lon in buoy_rows]
    out.append("};")
    out.append("constexpr TOriginalWeatherStation kStations[] = {")
    out += [f"    {{{cpp_string(n)}, {cpp_string(i)}, {point(lat, lon)}}},"
            for n, i, lat, lon in station_rows]
    out.append("};")
    out.append("constexpr std::string_view kForecastZones[] = {")
    out += [f"    {cpp_string(c)}, {cpp_string(lat)}, {cpp_string(lon)}," for c, lat, lon in zones]
    out.append("};")
    out.append("constexpr std::string_view kCityNames[] = {")
    out += [f"    {cpp_string(r[0])}," for r in city_rows]
    out.append("};")
    for name, column in (("kCityLatitudes", 1), ("kCityLongitudes", 2)):
        out.append(f"constexpr float {name}[] = {{")
        out += ["    " + ", ".join(f"{r[column]:.5f}f" for r in city_rows[k:k + 8]) + ","
                for k in range(0, len(city_rows), 8)]
        out.append("};")
    out.append("constexpr std::int32_t kCityPopulations[] = {")
    out += ["    " + ", ".join(str(r[3]) for r in city_rows[k:k + 12]) + ","
            for k in range(0, len(city_rows), 12)]
    out.append("};")
    out.append("constexpr std::int32_t kCountyFipsCodes[] = {")
    out += ["    " + ", ".join(str(c) for c in county_codes[k:k + 12]) + ","
            for k in range(0, len(county_codes), 12)]
    out.append("};")
    out.append("constexpr char kLandMask[] =")
    out += [f'    "{mask[k:k + LAND_MASK_COLUMNS]}"'
            for k in range(0, len(mask), LAND_MASK_COLUMNS)]
    out.append(";")
    out += ["", "}  // namespace", "",
            "const std::span<const TBuiltInRadarSite> BuiltInRadarSites{kRadarSites};",
            "const std::span<const TBuoy> Buoys{kBuoys};",
            "const std::span<const TOriginalWeatherStation> OriginalWeatherStations{kStations};",
            "const std::span<const std::string_view> ForecastZones{kForecastZones};",
            "const std::span<const std::string_view> CityNames{kCityNames};",
            "const std::span<const float> CityLatitudes{kCityLatitudes};",
            "const std::span<const float> CityLongitudes{kCityLongitudes};",
            "const std::span<const std::int32_t> CityPopulations{kCityPopulations};",
            "const std::span<const std::int32_t> CountyFipsCodes{kCountyFipsCodes};",
            "const std::string_view LandMask{kLandMask, sizeof kLandMask - 1};",
            "", "}  // namespace sq", ""]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))
