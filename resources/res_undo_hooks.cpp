// The points where the undo engine joins the store. Until the engine is built,
// undo is never enabled: no step opens, nothing is recorded, and every change
// counts as a fresh unsaved change. The engine replaces this file.

#include "resources/dq_resource.h"

bool base_res_t::undo_enabled = false;
bool base_res_t::undoing = false;
bool base_res_t::redoing = false;
wxMemoryOutputStream *base_res_t::undo_mem = nullptr;

void base_res_t::start_undo_group() {}

void base_res_t::stop_undo_group() {}

bool base_res_t::write_undo() { return false; }
