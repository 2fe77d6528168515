#pragma once
// Choosing a technique on the Thickness page, without the page: the flags and
// the fitted levels the choice writes into the catalogue, the layers it
// includes, metal detection off and lines through the frames.

#include "app/logic/thickness_task_rules.h"
#include "resources/res_catalogue.h"

inline void use_technique(long type) {
  resource_t &r = *res;
  r.RES_THICKNESS_TYPE->write(type);
  const auto t = technique_of(type);
  if (!t || !t->writes) return;
  r.RES_THICKNESS_FWHM->write(t->flags[0]);
  r.RES_THICKNESS_POST_BLUR->write(t->flags[1]);
  r.RES_THICKNESS_THRESHOLD->write(t->flags[2]);
  r.RES_THICKNESS_LOCAL_DENSITY->write(t->flags[3]);
  r.RES_THICKNESS_ENDO_MODEL->write(t->flags[4]);
  r.RES_THICKNESS_DE_FROM_AC->write(t->flags[5]);
  double_res_t *levels[] = {r.RES_THICKNESS_A, r.RES_THICKNESS_B, r.RES_THICKNESS_C, r.RES_THICKNESS_GAUSS,
                            r.RES_THICKNESS_RECT};
  for (int k = 0; k < level_count; ++k)
    if (t->fitted[(size_t)k]) levels[k]->write(fitted_level);
  r.RES_THICKNESS_INNER_LAYER->write(t->layers);
  r.RES_THICKNESS_OUTER_LAYER->write(t->layers);
  r.RES_THICKNESS_METAL->write(false);
  r.RES_THICKNESS_IN_FRAME->write(false);
}
