"""Prints one line per entry of a ZIP archive, as the export tests expect it:
name, method, DOS date and time, UTF-8 flag, extra field ids, size, CRC-32 of
the data, and whether the archive carries ZIP64 end records."""
import binascii
import struct
import sys
import zipfile


def extra_ids(extra):
    ids, i = [], 0
    while i + 4 <= len(extra):
        hid, size = struct.unpack("<HH", extra[i:i + 4])
        ids.append("%04x:%d" % (hid, size))
        i += 4 + size
    return ",".join(ids) or "-"


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    tail = data[-200:]
    print("zip64-eocd" if b"PK\x06\x06" in tail and b"PK\x06\x07" in tail else "no-zip64-eocd")
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            payload = z.read(info)
            print("\t".join([
                info.filename,
                str(info.compress_type),
                "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time,
                "utf8" if info.flag_bits & 0x800 else "-",
                "desc" if info.flag_bits & 0x8 else "-",
                extra_ids(info.extra),
                str(len(payload)),
                "%08x" % (binascii.crc32(payload) & 0xffffffff),
                str(info.compress_size),
            ]))


main(sys.argv[1])
