// libFuzzer target: a material file as the material chooser reads it, its
// lines into pending values and then applied as one batch, into the document
// made once (a file's values stay until the next sets them, as when the user
// chooses one material after another).
#include "resources/material_file.h"
#include "tools/fuzz/fuzz_document.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  memory_file in(data, size, "material");
  if (!in.ok()) return 0;
  if (read_material_file(in.path())) base_res_t::make_pending_writes_happen();
  return 0;
}
