#!/usr/bin/env python3
"""Builds the seed catalogue carried inside Korvale from the station candidate list.

Usage:
    tools/make_seed_lists.py CANDIDATES_TSV [--out DIR] [--verbose]

Reads the merged candidate list (UTF-8, tab-separated, header row; columns name_zh, name_en,
stream_url, province_or_country, type_guess, popularity, codec, bitrate, source, alt_urls, tags,
name_zh_guess) and writes, in GBK, the four lists the program embeds:

    channel_list.txt    all stations
    recommend_list.txt  the first 20 stations of channel_list.txt
    area_list.txt       the 36 top-level areas and the 13 countries under "国际"
    channel_alt.txt     further addresses of the stations of channel_list.txt, in the order the
                        candidate row gives them (stream_url, then alt_urls)

Headers end in CR LF, data rows in LF alone (the last one too). The same input always gives the
same bytes. Python standard library only.
"""

import argparse
import collections
import csv
import pathlib
import re
import sys
import unicodedata

CHANNEL_HEADER = "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area"
AREA_HEADER = "id|name|name_en|parent"
ALT_HEADER = "id|url"
FIRST_ID = 100001
RECOMMENDED_COUNT = 20
INTERNATIONAL = 2036

TYPE_IDS = {"音乐": 1, "交通": 2, "体育": 3, "综合": 4, "经济": 5, "曲艺": 6, "新闻": 7}

# (id, name, name_en); the order is the order of the file.
TOP_AREAS = [
    (2001, "中央", "State"), (2002, "北京", "Beijing"), (2003, "上海", "Shanghai"),
    (2004, "天津", "Tianjin"), (2005, "湖南", "Hunan"), (2006, "广东", "Guangdong"),
    (2007, "浙江", "Zhejiang"), (2008, "山东", "Shandong"), (2009, "河北", "Hebei"),
    (2010, "湖北", "Hubei"), (2011, "新疆", "Xinjiang"), (2012, "安徽", "Anhui"),
    (2013, "江苏", "Jiangsu"), (2014, "江西", "Jiangxi"), (2015, "山西", "Shanxi"),
    (2016, "河南", "Henan"), (2017, "广西", "Guangxi"), (2018, "黑龙江", "Heilongjiang"),
    (2019, "辽宁", "Liaoning"), (2020, "福建", "Fujian"), (2021, "甘肃", "Gansu"),
    (2022, "贵州", "Guizhou"), (2023, "四川", "Sichuan"), (2024, "青海", "Qinghai"),
    (2025, "陕西", "Shanxi"), (2026, "吉林", "Jilin"), (2027, "宁夏", "Ningxia"),
    (2028, "海南", "Hainan"), (2029, "西藏", "Tibet"), (2030, "内蒙古", "Inner Mongolia"),
    (2031, "云南", "Yunnan"), (2032, "重庆", "Chongqing"), (2033, "台湾", "Taiwan"),
    (2034, "香港", "Hongkong"), (2035, "澳门", "Macao"), (2036, "国际", "International"),
]
COUNTRIES = [
    (1002, "美国", "America"), (1003, "澳大利亚", "Australia"), (1004, "加拿大", "Canada"),
    (1006, "英国", "England"), (1007, "法国", "France"), (1008, "德国", "Germany"),
    (1011, "印度", "India"), (1012, "印尼", "Indonesia"), (1013, "日本", "Japan"),
    (1014, "韩国", "Korea"), (1016, "俄国", "Russia"), (1017, "新加坡", "Singapore"),
    (1018, "南非", "South Africa"),
]

STREAM_SCHEMES = ("http", "https", "mms", "mmsh", "mmst", "rtsp", "rtmp")

# National channels (CNR, CRI) in the order they are ranked. An English name is given where
# the candidate list's one names another channel or is a poor translation.
NATIONAL_CHANNELS = [
    ("CNR中国之声", None),
    ("CNR经济之声", None),
    ("CNR音乐之声", None),
    ("CNR中国交通广播", None),
    ("CNR经典音乐广播", None),
    ("CNR文艺之声", None),
    ("CNR老年之声", None),
    ("CNR乡村之声", None),
    ("CNR阅读之声", None),
    ("CNR神州之声", "CNR-6 Voice of Shenzhou"),
    ("CNR大湾区之声", None),
    ("CNR台海之声", "CNR-5 Voice of the Taiwan Strait"),
    ("CNR香港之声", None),
    ("CNR民族之声", None),
    ("CRI环球资讯广播", None),
    ("CRI HIT FM (北京)", None),
    ("CRI轻松调频", "CRI Easy FM"),
    ("CRI华语环球广播", None),
    ("CRI HIT FM (广州)", None),
    ("CRI南海之声", None),
    ("CRI粤语国际", None),
    ("CRI英语环球广播 China Plus Radio", None),
    ("CRI外语教学广播 China Plus Radio", None),
    ("藏语广播", "CNR-11 Tibetan Language Radio"),
    ("维吾尔语广播", None),
    ("哈萨克语广播", None),
]

# Rank of a station without a play count, on the scale of the play counts (1,586 to 3,639,611
# in the candidate list): national channels above every play count, provincial flagships near
# the median play count of provincial flagships (about 130,000), other channels of a
# province-level broadcaster below that, everything else below the smallest play count.
NATIONAL_BASE = 10_000_000
NATIONAL_STEP = 10_000
FLAGSHIP_BASE = 100_000
FLAGSHIP_KIND_BONUS = {"news": 3_000, "traffic": 2_000, "music": 1_000}
PROVINCIAL_BASE = 10_000
OTHER_BASE = 1_000

# Channels of a province-level broadcaster: names that start with the area's name, except in
# the areas below, where only the public broadcaster's brand counts (every Hong Kong station's
# name may start with "香港"). A brand marks a flagship whatever the channel's kind.
BROADCASTER_BRANDS = {
    "黑龙江": ("龙广",),
    "香港": ("香港电台",),
    "澳门": ("澳门电台",),
    "台湾": ("RTI", "国立教育"),
}
BRAND_ONLY_AREAS = {"香港", "澳门", "台湾"}
MUNICIPALITIES = {"北京", "上海", "天津", "重庆"}

# Characters outside GBK that have a look-alike inside it.
GBK_REPLACEMENTS = {"\u2022": "\u00b7", "\u2027": "\u00b7", "\u30fb": "\u00b7"}

# Kind words in a Chinese name and in an English name. When both names name a kind and no kind
# is shared, the English name belongs to another station and is left out.
KIND_WORDS = [
    ("traffic", ("交通", "私家车"), ("traffic", "transport")),
    ("music", ("音乐",), ("music",)),
    ("economy", ("经济", "财经"), ("econom", "financ", "business")),
    ("sports", ("体育",), ("sport",)),
    ("story", ("故事", "评书"), ("story", "storytelling")),
    ("opera", ("戏曲", "秦腔"), ("opera",)),
    ("arts", ("文艺",), ("art", "literat")),
    ("rural", ("乡村", "农村"), ("rural", "village", "countryside")),
    ("tourism", ("旅游",), ("touris", "travel")),
    ("news", ("新闻", "资讯"), ("news", "information")),
]
PLACEHOLDER_ENGLISH_NAMES = {"radio test", "test"}


def area_tables():
    by_name = {}
    order = {}
    for index, (area_id, name, _) in enumerate(TOP_AREAS):
        by_name[name] = (area_id, area_id)
        order[area_id] = index
    for index, (area_id, name, _) in enumerate(COUNTRIES):
        by_name[name] = (INTERNATIONAL, area_id)
        order[area_id] = len(TOP_AREAS) + index
    return by_name, order


AREA_BY_NAME, AREA_ORDER = area_tables()
PROVINCE_LEVEL = {name for area_id, name, _ in TOP_AREAS if area_id not in (2001, INTERNATIONAL)}


def one_line(text):
    """Makes a field safe for a '|' table: no bar, no line breaks, single blanks."""
    text = text.replace("|", "/")
    text = "".join(" " if unicodedata.category(c)[0] == "C" else c for c in text)
    return " ".join(text.split())


def to_gbk_name(text):
    """Returns the name as it will be written, or None when GBK cannot hold it. A character
    whose second GBK byte is "|" is refused too: a reader splitting bytes would cut it."""
    text = one_line("".join(GBK_REPLACEMENTS.get(c, c) for c in text))
    try:
        encoded = text.encode("gbk")
    except UnicodeEncodeError:
        return None
    return text if b"|" not in encoded else None


def to_ascii(text):
    decomposed = unicodedata.normalize("NFKD", text)
    return one_line("".join(c for c in decomposed if ord(c) < 128))


def url_safe(url):
    """Percent-encodes the few characters a table field cannot hold; the URL stays valid."""
    return "".join(c if 32 < ord(c) < 127 and c != "|" else
                   "".join("%{:02X}".format(b) for b in c.encode("utf-8"))
                   for c in url.strip())


def scheme_of(url):
    match = re.match(r"([A-Za-z][A-Za-z0-9+.-]*)://", url)
    return match.group(1).lower() if match else ""


def stream_url(row):
    """The row's stream address, or the first further address with a stream scheme."""
    for url in [row["stream_url"]] + row["alt_urls"].split():
        safe = url_safe(url)
        if safe and scheme_of(safe) in STREAM_SCHEMES:
            return safe
    return None


def alternative_urls(row, url):
    """The row's other stream addresses after `url`, in the row's order, each address once
    (compared as url_key does)."""
    alternatives, seen = [], {url_key(url)}
    for candidate in [row["stream_url"]] + row["alt_urls"].split():
        safe = url_safe(candidate)
        if safe and scheme_of(safe) in STREAM_SCHEMES and url_key(safe) not in seen:
            alternatives.append(safe)
            seen.add(url_key(safe))
    return alternatives


def url_key(url):
    match = re.match(r"([^:]+)://([^/]+)(.*)", url)
    if not match:
        return url
    scheme, host, rest = match.groups()
    return "{}://{}{}".format(scheme.lower(), host.lower(), rest.rstrip("/"))


def name_key(name):
    """Name without frequencies, blanks, punctuation and the trailing word for "radio"."""
    key = re.sub(r"(?i)(fm|am)\s*[\d.]+", "", name)
    key = re.sub(r"[\d.]+", "", key)
    key = re.sub(r"[\s·()（）\-]", "", key)
    key = re.sub(r"(广播电台|广播|电台|台)$", "", key)
    return key.lower()


def kinds_zh(name):
    return {kind for kind, zh, _ in KIND_WORDS if any(word in name for word in zh)}


def kinds_en(name):
    words = re.findall(r"[a-z]+", name.lower())
    return {kind for kind, _, en in KIND_WORDS
            if any(word.startswith(stem) for word in words for stem in en)}


def english_name(name_zh, name_en):
    """The English name where it plausibly names this station, else empty."""
    name_en = to_ascii(name_en)
    if name_en.lower() in PLACEHOLDER_ENGLISH_NAMES:
        return ""
    zh, en = kinds_zh(name_zh), kinds_en(name_en)
    if zh and en and not zh & en:
        return ""
    return name_en


def bare_name(name):
    """Name without a leading frequency such as "FM93" or "880"."""
    return re.sub(r"^(?:(?:fm|am)\s*)?[\d.]*\s*", "", name, flags=re.I)


def broadcaster_channel(name, area_name):
    """"brand", "area" or None: whether a province-level broadcaster runs the channel."""
    bare = bare_name(name)
    if any(bare.startswith(brand) for brand in BROADCASTER_BRANDS.get(area_name, ())):
        return "brand"
    if area_name in BRAND_ONLY_AREAS or not bare.startswith(area_name):
        return None
    rest = bare[len(area_name):]
    # "吉林市…" is the city of Jilin, "天津静海区…" a district of Tianjin.
    if rest.startswith("市"):
        return None
    if area_name in MUNICIPALITIES and re.match(r"[\u4e00-\u9fff]{1,3}[区县]", rest):
        return None
    return "area"


def flagship_kind(name, type_name):
    if type_name == "新闻" or any(word in name for word in ("新闻", "综合", "之声")):
        return "news"
    if type_name == "交通":
        return "traffic"
    if type_name == "音乐":
        return "music"
    return None


NATIONAL_RANK = {name: index for index, (name, _) in enumerate(NATIONAL_CHANNELS)}
NATIONAL_ENGLISH = {name: english for name, english in NATIONAL_CHANNELS if english}


def rank(row, name, area_name, type_name):
    """user_num: the play count where known, else a rank by kind of station (see above)."""
    if row["popularity"].isdigit():
        return int(row["popularity"]), "play count"
    if area_name == "中央":
        position = NATIONAL_RANK.get(row["name_zh"], len(NATIONAL_CHANNELS))
        return NATIONAL_BASE - NATIONAL_STEP * position, "national"
    if area_name in PROVINCE_LEVEL:
        channel = broadcaster_channel(name, area_name)
        kind = flagship_kind(name, type_name)
        if channel and (kind or channel == "brand"):
            return FLAGSHIP_BASE + FLAGSHIP_KIND_BONUS.get(kind, 0), "provincial flagship"
        if channel:
            return PROVINCIAL_BASE, "provincial other"
    return OTHER_BASE, "other"


Station = collections.namedtuple(
    "Station",
    "name name_en type area url user_num coderate dyn_area tier url_keys alt_urls")


def read_candidates(path):
    with open(path, encoding="utf-8", newline="") as handle:
        return list(csv.DictReader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))


def select(rows, report):
    stations = []
    for row in rows:
        label = row["name_zh"] or row["name_zh_guess"] or row["name_en"] or row["stream_url"]
        if not row["name_zh"].strip():
            report["left out: no Chinese name from a source"].append(label)
            continue
        area_name = row["province_or_country"].strip()
        if area_name not in AREA_BY_NAME:
            reason = "left out: area not in the area list ({})".format(area_name or "empty")
            report[reason].append(label)
            continue
        type_name = row["type_guess"].strip()
        if type_name not in TYPE_IDS:
            report["left out: unknown type"].append(label)
            continue
        name = to_gbk_name(row["name_zh"])
        if not name:
            report["left out: name not representable in GBK"].append(label)
            continue
        url = stream_url(row)
        if not url:
            report["left out: no stream address"].append(label)
            continue
        if name != row["name_zh"]:
            report["changed: name made GBK- and table-safe"].append(
                "{} -> {}".format(row["name_zh"], name))
        top, dyn_area = AREA_BY_NAME[area_name]
        user_num, tier = rank(row, name, area_name, type_name)
        name_en = (area_name == "中央" and NATIONAL_ENGLISH.get(row["name_zh"])) or \
            english_name(name, row["name_en"])
        if row["name_en"] and not name_en:
            report["changed: English name left out (names another station)"].append(
                "{} / {}".format(name, row["name_en"]))
        elif row["name_en"] and name_en != row["name_en"]:
            report["changed: English name replaced or made ASCII"].append(
                "{} / {} -> {}".format(name, row["name_en"], name_en))
        bitrate = row["bitrate"].strip()
        keys = {url_key(u) for u in [row["stream_url"]] + row["alt_urls"].split()}
        stations.append(Station(
            name=name, name_en=name_en, type=TYPE_IDS[type_name], area=top - 2000, url=url,
            user_num=user_num, coderate=int(bitrate) if bitrate.isdigit() else 0,
            dyn_area=dyn_area, tier=tier, url_keys=keys,
            alt_urls=alternative_urls(row, url)))
    return stations


def order_key(station):
    return (-station.user_num, AREA_ORDER[station.dyn_area], station.name.encode("gbk"),
            station.url)


def deduplicate(stations, report):
    """Keeps one of the stations sharing an address, or a name within one area: the one with a
    play count, else the best-ranked."""
    kept, seen_urls, seen_names = [], {}, {}
    for station in sorted(stations, key=lambda s: (s.tier != "play count", order_key(s))):
        same_url = next((seen_urls[k] for k in sorted(station.url_keys) if k in seen_urls), None)
        same_name = seen_names.get((station.dyn_area, name_key(station.name)))
        if same_url or same_name:
            reason = "same address as" if same_url else "same name in the same area as"
            report["left out: duplicate"].append(
                "{} ({} {})".format(station.name, reason, same_url or same_name))
            continue
        kept.append(station)
        for key in station.url_keys:
            seen_urls[key] = station.name
        seen_names[(station.dyn_area, name_key(station.name))] = station.name
    return sorted(kept, key=order_key)


def channel_rows(stations):
    rows = []
    for offset, s in enumerate(stations):
        fields = [FIRST_ID + offset, s.name, s.name_en, s.type, s.area, s.url, 0, s.user_num,
                  s.coderate, 0, s.dyn_area]
        rows.append("|".join(str(f) for f in fields).encode("gbk") + b"\n")
    return rows


def alt_rows(stations):
    """One row per further address, the stations in the order and with the ids of
    channel_rows."""
    rows = []
    for offset, s in enumerate(stations):
        rows += ["{}|{}".format(FIRST_ID + offset, url).encode("gbk") + b"\n"
                 for url in s.alt_urls]
    return rows


def area_rows():
    rows = [f"{i}|{name}|{en}|0" for i, name, en in TOP_AREAS]
    rows += [f"{i}|{name}|{en}|{INTERNATIONAL}" for i, name, en in COUNTRIES]
    return [row.encode("gbk") + b"\n" for row in rows]


def header(text):
    return text.encode("ascii") + b"\r\n"


def summary(stations, report, verbose):
    lines = ["stations: {}".format(len(stations))]
    type_names = {v: k for k, v in TYPE_IDS.items()}
    per_type = collections.Counter(s.type for s in stations)
    lines.append("by type: " + ", ".join(
        "{} {} {}".format(t, type_names[t], per_type[t]) for t in sorted(per_type)))
    per_scheme = collections.Counter(scheme_of(s.url) for s in stations)
    lines.append("by scheme: " + ", ".join(
        "{} {}".format(k, v) for k, v in sorted(per_scheme.items(), key=lambda i: (-i[1], i[0]))))
    per_tier = collections.Counter(s.tier for s in stations)
    lines.append("by rank source: " + ", ".join(
        "{} {}".format(k, v) for k, v in sorted(per_tier.items(), key=lambda i: (-i[1], i[0]))))
    lines.append("distinct dyn_area: {}".format(len({s.dyn_area for s in stations})))
    lines.append("with English name: {}".format(sum(1 for s in stations if s.name_en)))
    lines.append("with further addresses: {} stations, {} addresses".format(
        sum(1 for s in stations if s.alt_urls), sum(len(s.alt_urls) for s in stations)))
    for reason in sorted(report):
        lines.append("{}: {}".format(reason, len(report[reason])))
        if verbose or len(report[reason]) <= 10:
            lines.extend("    " + label for label in report[reason])
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("candidates", type=pathlib.Path, help="candidates.tsv (UTF-8)")
    parser.add_argument("--out", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent / "resources/seed")
    parser.add_argument("--verbose", action="store_true", help="list every row left out")
    args = parser.parse_args()

    report = collections.defaultdict(list)
    stations = deduplicate(select(read_candidates(args.candidates), report), report)
    if len(stations) < RECOMMENDED_COUNT:
        sys.exit("too few stations for the recommended list: {}".format(len(stations)))
    if any(s.tier == "play count" and s.user_num >= NATIONAL_BASE - NATIONAL_STEP *
           len(NATIONAL_CHANNELS) for s in stations):
        sys.exit("a play count reaches the national channels' ranks; raise NATIONAL_BASE")

    channels = channel_rows(stations)
    outputs = {
        "channel_list.txt": header(CHANNEL_HEADER) + b"".join(channels),
        "recommend_list.txt": header(CHANNEL_HEADER) + b"".join(channels[:RECOMMENDED_COUNT]),
        "area_list.txt": header(AREA_HEADER) + b"".join(area_rows()),
        "channel_alt.txt": header(ALT_HEADER) + b"".join(alt_rows(stations)),
    }
    args.out.mkdir(parents=True, exist_ok=True)
    for file_name, data in outputs.items():
        (args.out / file_name).write_bytes(data)
    print(summary(stations, report, args.verbose))


if __name__ == "__main__":
    main()
