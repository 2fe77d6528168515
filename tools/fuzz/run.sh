#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while.
#   bash tools/fuzz/run.sh [seconds per target, default 60]
# Needs clang: sudo apt-get install clang
# Seeds come from the fixtures; crashes are written to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.
  $(pkg-config --cflags libopenjp2))
libs=(-ljpeg $(pkg-config --libs libopenjp2))
clang++ "${flags[@]}" tools/fuzz/dicom_parse_fuzz.cpp volume/dicom_parse.cpp volume/dicom_pixels.cpp \
  volume/dicom_codecs.cpp volume/dicom_pose.cpp volume/jpeglossless.cpp core/geometry.cpp "${libs[@]}" \
  -o "$out/dicom_parse_fuzz"
clang++ "${flags[@]}" tools/fuzz/jpeglossless_fuzz.cpp volume/jpeglossless.cpp -o "$out/jpeglossless_fuzz"
clang++ "${flags[@]}" $(wx-config --cxxflags base) tools/fuzz/surface_files_fuzz.cpp surface/ply_file.cpp \
  surface/ply_read.cpp surface/wrl_read.cpp surface/mesh_companions.cpp surface/text_lines.cpp surface/wrl_object.cpp \
  $(wx-config --libs base) -o "$out/surface_files_fuzz"
clang++ "${flags[@]}" $(wx-config --cxxflags base) tools/fuzz/shape_model_fuzz.cpp surface/model_files.cpp \
  surface/ply_file.cpp surface/ply_read.cpp surface/wrl_read.cpp surface/mesh_companions.cpp surface/text_lines.cpp \
  surface/wrl_object.cpp core/geometry.cpp $(wx-config --libs base) -o "$out/shape_model_fuzz"

# Seeds: every fixture file; for the JPEG decoder the streams of the lossless
# fixtures behind a 3-byte prefix (32 x 32, format 16).
mkdir -p "$out/corpus_dicom" "$out/corpus_jpeg" "$out/corpus_surface" "$out/corpus_model"
for f in $(find tests/data/dicom -name '*.dcm'); do
  n=${f#tests/data/dicom/}
  cp "$f" "$out/corpus_dicom/${n//\//_}"
done
i=0
for f in tests/data/dicom/jpeg/*sv*.dcm; do
  /usr/bin/python3 - "$f" "$out/corpus_jpeg/seed$i" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
start = data.find(b"\xff\xd8\xff")
end = data.rfind(b"\xff\xd9")
if start >= 0 and end > start:
    open(sys.argv[2], "wb").write(bytes([31, 31, 1]) + data[start:end + 2])
PY
  i=$((i + 1))
done

# Surface seeds: the first byte picks the reader (0 PLY, 1 VRML, 2 matrix, 3 Euler).
i=0
for f in tests/data/surface/files/*; do
  case "$f" in *.ply) k=0 ;; *.wrl) k=1 ;; *) continue ;; esac
  { printf "\\$(printf '%03o' $k)"; cat "$f"; } > "$out/corpus_surface/seed$i"
  i=$((i + 1))
done
printf '\002# m\n1 0 0 1\n0 2 0 0\n0 1 1 0\n0 0 0 1\n' > "$out/corpus_surface/mtx"
printf '\003(TransformParameters 0 0 1.5 1 2 3)\n(CenterOfRotationPoint 1 0 0)\n' > "$out/corpus_surface/euler"

# Shape model seeds: the first byte picks the part (0 model mesh, 1 sub-structure
# mesh, 2 mode file).
i=0
for f in tests/data/shape_model/*.ply tests/data/shape_model/*.ssm; do
  case "$f" in */inner.ply | */outer.ply | */tiny.ply) k=1 ;; *.ply) k=0 ;; *) k=2 ;; esac
  { printf "\\$(printf '%03o' $k)"; cat "$f"; } > "$out/corpus_model/seed$i"
  i=$((i + 1))
done

"$out/dicom_parse_fuzz" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -artifact_prefix="$out/" \
  "$out/corpus_dicom"
"$out/jpeglossless_fuzz" -max_total_time="$secs" -max_len=16384 -artifact_prefix="$out/" "$out/corpus_jpeg"
"$out/surface_files_fuzz" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -artifact_prefix="$out/" \
  "$out/corpus_surface"
"$out/shape_model_fuzz" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -artifact_prefix="$out/" \
  "$out/corpus_model"
