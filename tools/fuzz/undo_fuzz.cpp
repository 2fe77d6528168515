// libFuzzer target: an undo record replayed by Undo or Redo over a small
// document (contours, object properties, landmarks, a curve, volume rows and
// reslice planes). The first byte picks the list (bit 0: redo) and whether the
// rest is the record's deflate stream as stored (bit 1) or its text, which the
// target deflates as the engine does.
#include "resources/undo.h"
#include "tools/fuzz/fuzz_document.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <wx/mstream.h>
#include <wx/zstream.h>

namespace {

const char *const document_lines[] = {
    "OBJECT 0 0 40 200 0 0.500 0.400 0.000 0.000 Liver",
    "OBJECT 1 1 41 199 17 0.525 0.400 0.050 0.000 Left kidney",
    "CONT 0 3 1 2.00 6.00 6.50 6.00 6.50 9.25 2.00 9.25",
    "CONT 0 3 1 8.00 5.00 12.50 5.00 12.50 8.25 8.00 8.25",
    "CONT 0 7 1 2.00 5.00 6.50 5.00 6.50 8.25 2.00 8.25",
    "CONT 1 3 0 3.00 6.00 7.50 6.00 7.50 9.25",
    "LANDMARK 1.250000 2.500000 3.750000 Apex",
    "FIDUCIAL -1.000000 0.500000 2.000000 Nasion",
    "LANDMARK SURF 2 0.500000 0.250000 1.000000 0.000000 0.600000 0.800000 Ridge top",
    "LANDMARK 2D 3.000000 4.000000 5.000000 Frame mark",
    "CURVE 2 0 0.5 0.25 1.0 0.0 0.0 1.0 0.75 0.5 1.0 0.0 0.6 0.8 Left ridge line",
    "VOLUME 1 25 254 10 3 101 1 91 1 2",
    "RESLICE 0 64 48 0.0 0.0 1.0 0.4 0.3 7.5 0.0 1.0 0.0",
};

void make_document() {
  res->RES_BUF_FRAMES->write_no_changeprocs(20);
  res->RES_BUF_WIDTH->write_no_changeprocs(16);
  res->RES_BUF_HEIGHT->write_no_changeprocs(12);
  base_res_t::make_pending_writes_happen();
  base_res_t::set_postpone_writes(true);
  for (const char *line : document_lines)
    base_res_t::parse_no_changeprocs(line, MASK_DATA_BODY);
  base_res_t::set_postpone_writes(false);
  base_res_t::set_loading_file(true);
  base_res_t::make_pending_writes_happen();
  base_res_t::set_loading_file(false);
}

// The text raw-deflated, as the engine writes its steps.
undo_t deflated(const uint8_t *data, size_t n) {
  wxMemoryOutputStream memory;
  {
    wxZlibOutputStream zlib(memory, 1, wxZLIB_NO_HEADER);
    zlib.Write(data, n);
    zlib.Close();
  }
  undo_t r;
  r.size = int64_t(memory.GetLength());
  auto *bytes = new uint8_t[size_t(r.size)];
  memory.CopyTo(bytes, size_t(r.size));
  r.data.reset(bytes);
  return r;
}

undo_t stored(const uint8_t *data, size_t n) {
  undo_t r;
  r.size = int64_t(n);
  auto *bytes = new uint8_t[n ? n : 1];
  if (n) std::memcpy(bytes, data, n);
  r.data.reset(bytes);
  return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  fuzz_document_globals();
  struct close_at_end {
    ~close_at_end() { fuzz_close_document(); }
  } close;
  make_document();
  base_res_t::enable_undo();
  const bool redo = data[0] & 1;
  undo_t record = (data[0] & 2) ? stored(data + 1, size - 1) : deflated(data + 1, size - 1);
  record.count = 1;
  record.description = "Fuzz step";
  if (redo) {
    base_res_t::redo_list.push_back(record);
    base_res_t::redo();
  } else {
    base_res_t::undo_list.push_back(record);
    base_res_t::undo_list_size += undo_charge(record);
    base_res_t::undo();
  }
  base_res_t::disable_undo();
  return 0;
}
