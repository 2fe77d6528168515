# Packs fixtures as the targets that unpack an input into several files read
# them (fuzz_file_set): for each pair of arguments, a name index and a file,
# the index byte, the file's length (16 bits, little-endian; a longer file is
# cut) and its bytes. Sourced by the seeds scripts.
byte() { printf "\\$(printf '%03o' $(($1 & 255)))"; }
pack_files() {
  while [ $# -ge 2 ]; do
    local n
    n=$(stat -c %s "$2")
    [ "$n" -gt 65535 ] && n=65535
    byte "$1"
    byte "$n"
    byte $((n >> 8))
    head -c "$n" "$2"
    shift 2
  done
}
