// libFuzzer target: a material file as the material chooser reads it, its
// lines into pending values and then applied as one batch.
#include "resources/material_file.h"
#include "tools/fuzz/fuzz_document.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fresh_document document;
  memory_file in(data, size, "material");
  if (!in.ok()) return 0;
  if (read_material_file(in.path())) base_res_t::make_pending_writes_happen();
  return 0;
}
