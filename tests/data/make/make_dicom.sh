#!/usr/bin/env bash
# Makes the DICOM fixtures of tests/data/dicom: pydicom writes the sources,
# dcmtk and gdcm convert them to the other transfer syntaxes and compress
# them, and the reference pixels are the tools' own decodes, saved raw
# (little endian, as stored) by pydicom. pydicom needs python3-pil to decode
# baseline JPEG for its check of the RGB one. Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../dicom"
rm -rf "$out"
mkdir -p "$out"
/usr/bin/python3 "$here/make_dicom.py" "$out"
cd "$out"

# Transfer syntaxes of the CT series.
mkdir -p ct_implicit ct_big ct_nometa
for f in ct/IM000?.dcm; do
  b=$(basename "$f")
  dcmconv +ti "$f" "ct_implicit/$b"
  dcmconv +tb "$f" "ct_big/$b"
  dcmconv -F +ti "$f" "ct_nometa/$b"
done

# Compressed forms of one CT slice (16-bit signed), of the 8-bit grey and the
# RGB image. Each comes with the reference decode of the tools.
mkdir -p jpeg ref
src=ct/IM0002.dcm
dcmcjpeg "$src" jpeg/ct_sv1.dcm
for sv in 2 3 4 5 6 7; do dcmcjpeg +el +sv $sv "$src" jpeg/ct_sv$sv.dcm; done
dcmcjpeg +el +sv 1 +pt 2 "$src" jpeg/ct_sv1_pt2.dcm
dcmcjpeg +el +sv 6 +pt 3 "$src" jpeg/ct_sv6_pt3.dcm
gdcmconv --jpeg "$src" jpeg/ct_gdcm.dcm
gdcmconv --j2k "$src" jpeg/ct_j2k.dcm
dcmcjpls "$src" jpeg/ct_jpls.dcm
dcmcrle "$src" jpeg/ct_rle.dcm
dcmcjpeg grey8.dcm jpeg/grey8_sv1.dcm
dcmcjpeg +el +sv 7 grey8.dcm jpeg/grey8_sv7.dcm
dcmcjpeg +eb grey8.dcm jpeg/grey8_baseline.dcm
dcmcrle grey8.dcm jpeg/grey8_rle.dcm
gdcmconv --j2k grey8.dcm jpeg/grey8_j2k.dcm
dcmcrle rgb8.dcm jpeg/rgb8_rle.dcm
dcmcjpeg rgb8.dcm jpeg/rgb8_sv1.dcm
dcmcjpeg enhanced_ct.dcm jpeg/enhanced_ct_sv1.dcm
# Baseline colour, as YCbCr (the tool's default), and as RGB without a JFIF or
# Adobe marker and with its components numbered 1, 2, 3, as some encoders
# write it: only the Photometric Interpretation then says the stream is RGB
# (the JPEG library alone would take it for YCbCr).
dcmcjpeg +eb rgb8.dcm jpeg/rgb8_baseline_ybr.dcm
dcmcjpeg +eb +cr rgb8.dcm jpeg/rgb8_baseline_rgb.dcm
/usr/bin/python3 - jpeg/rgb8_baseline_rgb.dcm <<'PY'
import sys
import pydicom
from pydicom.encaps import encapsulate, generate_pixel_data_frame
ds = pydicom.dcmread(sys.argv[1])
assert ds.PhotometricInterpretation == "RGB"
f = next(generate_pixel_data_frame(ds.PixelData))
out, i = bytearray(f[:2]), 2
while True:
    marker, length = f[i + 1], f[i + 2] << 8 | f[i + 3]
    seg = bytearray(f[i : i + 2 + length])
    if marker == 0xEE:  # APP14 "Adobe": dropped
        i += 2 + length
        continue
    if marker == 0xC0:  # frame header: component identifiers at 10, 13, 16
        assert bytes(seg[10:17:3]) == b"RGB"
        seg[10:17:3] = b"\x01\x02\x03"
    if marker == 0xDA:  # scan header: component selectors at 5, 7, 9
        assert bytes(seg[5:10:2]) == b"RGB"
        seg[5:10:2] = b"\x01\x02\x03"
        out += seg + f[i + 2 + length :]
        break
    out += seg
    i += 2 + length
assert b"Adobe" not in out and b"JFIF" not in out
ds.PixelData = encapsulate([bytes(out)])
ds.save_as(sys.argv[1])
PY
# A frame split over several fragments of at most 1 KB.
dcmcjpeg +fs 1 enhanced_ct.dcm jpeg/enhanced_ct_frag.dcm

for f in jpeg/*.dcm; do
  n=$(basename "$f" .dcm)
  case "$n" in
  *jpls*) continue ;;
  *rle*) dcmdrle "$f" "ref/$n.dcm" ;;
  *j2k* | *gdcm*) gdcmconv -w "$f" "ref/$n.dcm" ;;
  *) dcmdjpeg "$f" "ref/$n.dcm" ;;
  esac
done
# 16-bit RLE cannot be decoded by the reader; its reference is not needed.
rm -f ref/ct_rle.dcm

/usr/bin/python3 - "$out" <<'PY'
import glob, os, sys
import pydicom
os.chdir(sys.argv[1])
for f in sorted(glob.glob("ref/*.dcm")):
    ds = pydicom.dcmread(f)
    with open(f[:-4] + ".raw", "wb") as o:
        o.write(ds.PixelData)  # little endian as stored, frames one after another
    os.remove(f)
# The sources' own pixels, as pydicom reads them.
for n in ("ct/IM0001", "ct/IM0002", "ct/IM0003", "grey8", "signed8", "rgb8", "enhanced_ct", "rtdose"):
    ds = pydicom.dcmread(n + ".dcm")
    with open("ref/" + n.replace("/", "_") + ".raw", "wb") as o:
        o.write(ds.PixelData)

# pydicom (through Pillow) decodes the RGB baseline stream as the tools do.
ds = pydicom.dcmread("jpeg/rgb8_baseline_rgb.dcm")
assert ds.pixel_array.tobytes() == open("ref/rgb8_baseline_rgb.raw", "rb").read()

# A data set written in implicit VR while the file meta names explicit VR
# little endian; pydicom reads it (with a warning) as implicit VR.
ds = pydicom.dcmread("ct/IM0001.dcm")
ds.is_implicit_VR = True
ds.save_as("implicit_under_explicit.dcm")
assert pydicom.dcmread("implicit_under_explicit.dcm").file_meta.TransferSyntaxUID == "1.2.840.10008.1.2.1"

# Hostile files made from valid ones.
data = bytearray(open("ct/IM0001.dcm", "rb").read())
open("truncated.dcm", "wb").write(data[: len(data) - 700])
open("truncated_header.dcm", "wb").write(data[:300])

# A fragment whose length runs past the end of the file.
data = bytearray(open("jpeg/ct_sv1.dcm", "rb").read())
pos = data.rfind(b"\xfe\xff\x00\xe0")  # the last item tag: the first fragment's
data[pos + 4 : pos + 8] = (0x7FFFFFF0).to_bytes(4, "little")
open("fragment_past_end.dcm", "wb").write(data)

# A frame count no memory could hold.
ds = pydicom.dcmread("rtdose.dcm")
ds.NumberOfFrames = 2000000000
ds.save_as("many_frames.dcm")

# Rows lowered to 16 while the JPEG frame holds 32 rows.
ds = pydicom.dcmread("jpeg/ct_sv1.dcm")
ds.Rows = 16
ds.save_as("jpeg_too_big.dcm")
PY
# The 40-frame file in the compressed forms: a load reads each frame from
# the file opened once, on one thread or several.
dcmcjpeg +e1 mf40.dcm jpeg/mf40_sv1.dcm
gdcmconv --j2k mf40.dcm jpeg/mf40_j2k.dcm

# The series fixtures live in the same folder, so they are made again too.
/usr/bin/python3 "$here/make_series.py"
echo "made $(find "$out" -type f | wc -l) files in $out"

