#pragma once
// The catalogue: the one object that makes, owns and finally destroys every
// resource of the system, and through them the document's objects.
//
//   res->RES_XSCALE->read(proc)             typed member named by its keyword
//   res->COMMENT                            the "#" resource
//   base_res_t::find_named_resource("CONT") any resource by its keyword text
//   res->slot(i)                            the resource of slot i (0 to 250)

#include "resources/dq_resource.h"
#include "resources/res_objects.h"

class resource_t {
public:
  static constexpr int resource_count = 251;

  // Makes every resource in construction order, with the objects they hold.
  // The preferences read `config`, which must be open (or null) before.
  resource_t();
  // Releases the document objects, then deletes every resource.
  ~resource_t();
  resource_t(const resource_t &) = delete;
  resource_t &operator=(const resource_t &) = delete;

  base_res_t *slot(int i) const { return (i >= 0 && i < resource_count) ? slots[i] : nullptr; }

#define G(i) (1ul << (i))
#define KEL_RES(number, slot, member, keyword, kind, start, file, groups) kind *member = nullptr;
#define KEL_FLAG(number, slot, member, keyword, file, groups) flag_res_t *member = nullptr;
#include "resources/res_catalogue.inc"
#undef KEL_RES
#undef KEL_FLAG
#undef G

  // The file the default of RES_CPU_GRAPHICS_POWER is estimated from; tests
  // point it elsewhere before constructing.
  static const char *cpu_info_path;

private:
  base_res_t *slots[resource_count] = {};
  void release_document();
};

// The catalogue, made by start-up after `config`, deleted at exit after the
// frame buffer and the colour tables.
extern resource_t *res;
