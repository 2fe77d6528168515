#pragma once
// The resource store: every setting and every item of document data is a named,
// typed resource. Writes collect into batches; applying a batch installs every
// pending value first and then calls each interested change procedure once.
//
// Reading:   long v = r->read(proc);      // proc may be nullptr; non-null subscribes
// Writing:   r->write(v);                 // queue and apply at once
// Batching:  a->write_no_changeprocs(x); b->write_no_changeprocs(y);
//            base_res_t::make_pending_writes_happen();
// Lines:     base_res_t::parse_no_changeprocs(line, MASK_SETTINGS);
// Files:     base_res_t::write_out_to_file(stream, MASK_SETTINGS, GROUP_ALL);

#include "resources/undo.h"

#include <vector>
#include <wx/filename.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

class wxConfigBase;
class wxMemoryOutputStream;
class wxMemoryInputStream;
class wxZlibOutputStream;
class wxZlibInputStream;

// The configuration file. The application opens it before the catalogue is built;
// while it is null, preference resources keep their construction values.
extern wxConfigBase *config;

// File masks: the kinds of file a resource has a line in.
constexpr unsigned long MASK_DATA_HEADER = 1;
constexpr unsigned long MASK_DATA_BODY = 2;
constexpr unsigned long MASK_PREFERENCES = 4;
constexpr unsigned long MASK_SETTINGS = 8;
constexpr unsigned long MASK_VOLUME_FILE = 16;
constexpr unsigned long MASK_MATERIAL_FILE = 32;
constexpr unsigned long MASK_ALL_FILES = (unsigned long)-1;

// Groups: bit i of a group mask is group i, titled res_group_msg[i].
constexpr int RES_GROUP_COUNT = 13;
constexpr unsigned long GROUP_ALL = 65535;
extern const wxString res_group_msg[RES_GROUP_COUNT];

// A change procedure. Its owner creates and deletes it, and removes it from every
// resource first; a resource only holds its address, which is its identity.
class base_functor {
public:
  virtual ~base_functor() = default;
  virtual void call() = 0;
};

// Calls one member function of one object.
template <class T> class pmf_functor : public base_functor {
public:
  pmf_functor(T *object_, void (T::*method_)()) : method(method_), object(object_) {}
  void call() override { (object->*method)(); }
  void (T::*method)();
  T *object;
};

// Calls one free function.
class plain_functor : public base_functor {
public:
  explicit plain_functor(void (*function_)()) : function(function_) {}
  void call() override { function(); }
  void (*function)();
};

// One registration of one procedure on one resource.
struct worry_t {
  base_functor *proc = nullptr;
  worry_t *next = nullptr;        // next record of the same list (or of a deferred-deletion list)
  worry_t *next_change = nullptr; // next procedure of the current batch
};

class base_res_t {
public:
  base_res_t(const wchar_t *name, unsigned long file_mask, unsigned long group_mask);
  virtual ~base_res_t();
  base_res_t(const base_res_t &) = delete;
  base_res_t &operator=(const base_res_t &) = delete;

  // --- the record ---
  const wchar_t *name; // keyword; not copied, must outlive the resource
  bool undo_step;      // set by the undo engine around a section write-out
  bool undo_writing;   // set while a section write-out writes for the undo engine
  long extents[4];     // part touched in this batch: -2 none, -1 several or all
  unsigned long file_mask;
  unsigned long group_mask;
  bool undoable; // notification flags of file mask 0 are recorded for undo
  bool written;  // some write reached the resource in this batch
  bool queued;   // the resource is part of this batch
  bool to_implement;
  bool changed; // its value changed in this batch
  worry_t *worry_list;
  worry_t *length_worries;
  long worrylist_length;
  worry_t **length_cursor;
  worry_t *doomed_length_worries;
  base_res_t *next_changing;
  base_res_t *next_resource;
  bool (*parse_proc)(const wxString &);
  bool (*write_out_proc)(wxOutputStream &);
  long needs_save; // unsaved-change counter; non-zero means not yet in the data file
  // The counter follows the history against the point of the last save only
  // while Undo and Redo can still bring the saved value back: a change no step
  // records (a replay's too), or one made while the saved value lay ahead in
  // the redo list (which the change drops), loses it, and the resource stays
  // unsaved until the next save or read, wherever the counter goes.
  bool save_point_lost;
  base_res_t *next_in_bucket;
  // What the unsaved-changes question calls a change of this resource, when
  // its group's name would not tell it; null for the group's name.
  const char *unsaved_text = nullptr;

  // Whether the data file does not hold the resource's value as it is.
  bool unsaved() const { return needs_save != 0 || save_point_lost; }
  // The data file holds the value as it is now (saved or read).
  void count_as_saved() {
    needs_save = 0;
    save_point_lost = false;
  }

  // --- per kind ---
  virtual bool implement_change() = 0;
  virtual bool parse_value_no_changeprocs(const wxString &text) = 0;
  virtual wxString get_value_as_string();
  virtual void write_out_value(wxTextOutputStream &out) = 0;
  virtual void cancel_pending_change() = 0;
  virtual void restore_default_value() = 0;
  virtual void restore_kept_value() = 0;
  virtual void cancel_kept_value() = 0;
  // Whether the value is the user's own one, which the document's end gives
  // back rather than drops.
  virtual bool holds_kept_value() const { return false; }

  void set_parse_proc(bool (*proc)(const wxString &)) { parse_proc = proc; }
  void set_write_out_proc(bool (*proc)(wxOutputStream &)) { write_out_proc = proc; }

  // --- change procedures ---
  void add_proc(base_functor *proc); // null: the plain read, registers nothing
  void remove_worry(base_functor *proc);
  long read_worrylist_length(base_functor *proc);
  void call_worrylist_length_watchers();
  void remove_worrylist_length_worry(base_functor *proc);
  void assemble_worry_list(); // queues this resource into the current batch
  worry_t **match_proc(worry_t **head, base_functor *proc);
  worry_t **match_changes_proc(worry_t **head, base_functor *proc);

  // --- batches ---
  static void make_pending_writes_happen();
  static void cancel_all_pending_changes();
  static void set_postpone_writes(bool on) { postpone_writes = on; }
  static void set_loading_file(bool on) { loading_file = on; }
  // Whether the batch being applied sets the user's own values, which are kept
  // for the document's close and written to the preferences: not those of a
  // file being read, nor those a script's run sets. Whether a change counts as
  // unsaved is another matter (count_unsaved).
  static bool users_own_value() { return !loading_file && !script_batch; }
  // Whether change procedures of a batch are being called.
  static bool calling_change_procs() { return spec_wlp != nullptr; }
  // Called once a batch's change procedures have all run; the views set it to
  // draw once what several procedures asked to repaint.
  static void (*after_change_procs)();

  // --- registry ---
  static base_res_t *find_named_resource(const wxString &keyword);
  static base_res_t *find_named_resource(const wchar_t *keyword, size_t length);
  static void check_out_hash_table();
  static void delete_all_resources(); // also forgets the batch that referred to them
  static void set_max_objects(long n) { max_objects = n; }
  static long get_max_objects() { return max_objects; }

  // --- lines and files ---
  static bool parse_no_changeprocs(const wxString &line, unsigned long file_mask);
  // The resource named by the line's keyword as parse_no_changeprocs reads it;
  // null for a blank line or a word that names none.
  static base_res_t *line_resource(const wxString &line);
  // Writes the lines of every resource meeting both masks, in registry order. The
  // counters are left alone: after a whole data file is written, the caller clears
  // them with clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY).
  static bool write_out_to_file(wxOutputStream &stream, unsigned long file_mask, unsigned long group_mask);
  static wxString get_as_string(wxString keyword);
  static bool file_needs_save(unsigned long file_mask, wxString *text);
  // The same, with the groups whose changes outlive the document apart: a
  // change of a resource that keeps the user's own value and is in one of
  // `kept_masks` (settings, preferences) goes to `kept_text` instead of `text`
  // when it is that value. True when either list has a line.
  static bool file_needs_save(unsigned long file_mask, wxString *text, unsigned long kept_masks, wxString *kept_text);
  static void clear_needs_save(unsigned long file_mask);
  static void restore_default_values();
  static void restore_kept_values();
  static void cancel_kept_values();

  // --- undo and redo (res_undo.cpp, undo_snapshots.cpp, undo_report.cpp) ---
  // Makes the snapshots RES_UNDO_GROUPS asks for, drops the others, switches on.
  static void enable_undo();
  // When on: clears the history, deletes every snapshot, switches off.
  static void disable_undo();
  // Empties both lists and abandons an open step.
  static void clear_undo_and_redo();
  static void start_undo_group(); // opens a step when undo is on and none is open
  static void stop_undo_group();  // closes the open step: discards or files it
  // A value confirmed on its own (a field's Enter) is a step of its own: the
  // next change does not join the newest step, even when it repeats it.
  static void end_newest_step();
  // Records this resource's old value in the open step, before the value is
  // replaced. True: absorbed into the previous step, whose change was counted
  // as unsaved already.
  bool write_undo();
  static bool undoing_or_redoing() { return undoing || redoing; }
  // Replay the newest step as one batch; false when there was none or its
  // record could not be read (then nothing is applied, the step is dropped).
  static bool undo();
  static bool redo();
  static bool apply_undo_or_redo(undo_t record);
  // Shows how much memory the history and the snapshots hold.
  static void report_undo_stats();
  // Everything of the engine back to its start-up state.
  static void reset_undo();

  // Deletes every resource and returns every static of the store to its start-up
  // state; for the catalogue's destruction and for test tear-down.
  static void reset_store();

  // --- static state ---
  static base_res_t *all_resources; // newest first
  static base_res_t **hash_table;   // 512 bucket heads
  static long max_objects;
  static base_res_t *changing_resources;
  static worry_t *worry_changes;
  static worry_t **spec_wlp;
  static worry_t *doomed_list;
  static bool nothing_to_change;
  static bool postpone_writes;
  static bool loading_file;
  // Set while a batch that started during a script's run is applied.
  static bool script_batch;
  // Lines ignored one after another by parse_no_changeprocs (keywords that name
  // no resource or another file kind's); a line that is read sets it back to 0.
  static long ignored_in_a_row;
  static bool undo_enabled;
  static bool undoing;
  static bool redoing;
  static std::vector<undo_t> undo_list;  // oldest first
  static std::vector<undo_t> redo_list;  // oldest first
  static int64_t undo_list_size;         // bytes charged to undo_list
  static undo_t undo_stats;              // tallies of the open step
  static wxMemoryOutputStream *undo_mem; // non-null while an undo step is open
  static wxZlibOutputStream *undo_zlib;  // deflates into undo_mem
  static wxTextOutputStream *undo_text;  // UTF-8 lines into undo_zlib
  static wxMemoryInputStream *redo_mem;  // the record being replayed
  static wxZlibInputStream *redo_zlib;
  // Brings the Edit menu's history in line after either list changed; the main
  // window installs it (MainFrame::setup_undo_and_redo), null without one.
  static void (*setup_undo_and_redo)(std::vector<undo_t> *undo_list, std::vector<undo_t> *redo_list);
  static base_res_t *in_script_res; // RES_IN_SCRIPT once constructed
  // True while the value of RES_IN_SCRIPT is true (absent means false).
  static bool in_script();

  static constexpr unsigned long hash_buckets = 512;

protected:
  // Merges one write's extents into the batch's (flags).
  void merge_extents(long e1, long e2, long e3, long e4);
  // Steps shared by every kind's implement_change after the value was installed.
  bool undo_open() const { return undo_enabled && undo_mem != nullptr; }
  bool keeps_value() const { return (file_mask & 3) && (file_mask & (MASK_PREFERENCES | MASK_SETTINGS)); }
  // What the undo engine made of a change being applied: none of its steps
  // holds it, the open step records it, or it joined the newest step, whose
  // change was counted as unsaved already.
  enum class undo_take { unrecorded, recorded, absorbed };
  undo_take record_for_undo();
  // The one place every kind counts an applied change as unsaved, whoever
  // made it (the user, a script, a replay); only a file being read is no
  // change of the user's. Returns true.
  bool count_unsaved(undo_take how, bool data_file_only);

private:
  void run_length_watchers();
};

// Preference access, one per value type of the typed kinds.
void res_pref_read(const wchar_t *key, long &v);
void res_pref_read(const wchar_t *key, double &v);
void res_pref_read(const wchar_t *key, bool &v);
void res_pref_read(const wchar_t *key, wxString &v);
void res_pref_write(const wchar_t *key, long v);
void res_pref_write(const wchar_t *key, double v);
void res_pref_write(const wchar_t *key, bool v);
void res_pref_write(const wchar_t *key, const wxString &v);

// Equality used by the change rule of gen_res_t: pointer identity for pointers,
// SameAs for file names, == otherwise.
template <class T> inline bool res_same_value(const T &a, const T &b) { return a == b; }
inline bool res_same_value(const wxFileName &a, const wxFileName &b) { return a.SameAs(b, wxPATH_NATIVE); }

// What every valued kind shares: the four values, reading with subscription,
// the change rule (`always_changes`: every write counts, as for genflag_res_t)
// and the first steps of applying a pending value.
template <class T, bool always_changes> class valued_res_t : public base_res_t {
public:
  valued_res_t(const T &v, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : base_res_t(name, file_mask, group_mask), value(v), pending_value(v) {
    if (file_mask & MASK_SETTINGS) default_value = v;
  }

  T value{};
  T pending_value{};
  T kept_value{};
  T default_value{};

  T read(base_functor *proc) {
    add_proc(proc);
    return value;
  }
  void write_no_changeprocs(T v) {
    written = true;
    if constexpr (!always_changes) {
      if (res_same_value(v, value) && res_same_value(v, pending_value)) return;
    }
    pending_value = v;
    assemble_worry_list();
  }
  void write(T v) {
    write_no_changeprocs(v);
    make_pending_writes_happen();
  }
  void cancel_pending_change() override { pending_value = value; }
  void restore_default_value() override {
    if (file_mask & MASK_SETTINGS) write_no_changeprocs(default_value);
  }

protected:
  // Records the old value for undo and takes the pending one; false when
  // nothing changed. *how: what the undo engine made of the change.
  bool take_pending(undo_take *how) {
    if constexpr (!always_changes) {
      if (res_same_value(pending_value, value)) return false;
    }
    *how = record_for_undo();
    value = pending_value;
    return true;
  }
};

// The number, bool and text kinds: preferences live in the ini file, and only
// data-file resources count unsaved changes.
template <class T> class typed_res_t : public valued_res_t<T, false> {
  using base = valued_res_t<T, false>;

public:
  typed_res_t(const T &v, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : base(v, name, file_mask, group_mask) {
    if (file_mask & MASK_PREFERENCES) {
      T start = v;
      res_pref_read(name, start);
      res_pref_write(name, start);
      this->value = this->pending_value = start;
    }
    if (this->keeps_value()) this->kept_value = this->value;
  }

  bool implement_change() override {
    base_res_t::undo_take how{};
    if (!this->take_pending(&how)) return false;
    if (base_res_t::users_own_value()) {
      if (this->keeps_value()) this->kept_value = this->value;
      if (this->file_mask & MASK_PREFERENCES) res_pref_write(this->name, this->value);
    }
    return this->count_unsaved(how, true);
  }
  void restore_kept_value() override {
    if (this->keeps_value()) this->write_no_changeprocs(this->kept_value);
  }
  void cancel_kept_value() override {
    if ((this->file_mask & 3) && (this->file_mask & MASK_PREFERENCES)) this->kept_value = this->value;
  }
  bool holds_kept_value() const override {
    return this->keeps_value() && res_same_value(this->value, this->kept_value);
  }
};

class long_res_t : public typed_res_t<long> {
public:
  long_res_t(long value, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : typed_res_t<long>(value, name, file_mask, group_mask) {}
  bool parse_value_no_changeprocs(const wxString &text) override;
  wxString get_value_as_string() override;
  void write_out_value(wxTextOutputStream &out) override;
};

class double_res_t : public typed_res_t<double> {
public:
  double_res_t(double value, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : typed_res_t<double>(value, name, file_mask, group_mask) {}
  // A value must be finite; one that places the frames or the view in space
  // must also keep within the geometry bound.
  bool geometry = false;
  // Whether the resource takes v: the rule its text reader goes by, so that
  // every value it holds is one a data file, settings file or undo record
  // written from it can be read back with.
  bool takes(double v) const;
  // A pending value the resource does not take is dropped with a warning,
  // keeping the value it has.
  bool implement_change() override;
  bool parse_value_no_changeprocs(const wxString &text) override;
  wxString get_value_as_string() override;
  void write_out_value(wxTextOutputStream &out) override;
};

class bool_res_t : public typed_res_t<bool> {
public:
  bool_res_t(bool value, const wchar_t *name, unsigned long file_mask, unsigned long group_mask);
  bool parse_value_no_changeprocs(const wxString &text) override;
  wxString get_value_as_string() override;
  void write_out_value(wxTextOutputStream &out) override;
};

class wxString_res_t : public typed_res_t<wxString> {
public:
  wxString_res_t(const wxString &value, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : typed_res_t<wxString>(value, name, file_mask, group_mask) {}
  bool parse_value_no_changeprocs(const wxString &text) override;
  wxString get_value_as_string() override;
  void write_out_value(wxTextOutputStream &out) override;
};

// An event or data-file section: no value, every write counts.
class flag_res_t : public base_res_t {
public:
  flag_res_t(const wchar_t *name, unsigned long file_mask, unsigned long group_mask);
  long undo_kind = 0;   // 0 change, 1 delete, 2 insert; set by section write-outs for undo
  long write_count = 0; // generation number, +1 on every write

  // Extents name the part touched; a caller naming no part passes -1, -2, -2, -2.
  void write_no_changeprocs(long e1, long e2, long e3, long e4);
  void write(long e1, long e2, long e3, long e4);

  bool implement_change() override;
  bool parse_value_no_changeprocs(const wxString &text) override;
  wxString get_value_as_string() override;
  void write_out_value(wxTextOutputStream &out) override;
  void cancel_pending_change() override {}
  void restore_default_value() override {}
  void restore_kept_value() override {}
  void cancel_kept_value() override {}
};

// Messages of the template kinds' text operations (they never reach a file).
void res_template_message(const char *text);

// A value of another type, most often a pointer the catalogue owns (never freed here).
// `always_changes` distinguishes genflag_res_t (every write counts) from gen_res_t.
template <class T, bool always_changes> class template_res_base : public valued_res_t<T, always_changes> {
public:
  template_res_base(const T &v, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : valued_res_t<T, always_changes>(v, name, file_mask, group_mask) {}

  bool implement_change() override {
    base_res_t::undo_take how{};
    if (!this->take_pending(&how)) return false;
    if (base_res_t::users_own_value() && this->keeps_value()) this->kept_value = this->value;
    return this->count_unsaved(how, false);
  }
  wxString get_value_as_string() override {
    res_template_message("Use of the get_value_as_string in a template resource.\n");
    return wxString();
  }
  void restore_kept_value() override {}
  void cancel_kept_value() override {}
};

template <class T> class gen_res_t : public template_res_base<T, false> {
public:
  gen_res_t(const T &v, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : template_res_base<T, false>(v, name, file_mask, group_mask) {}
  bool parse_value_no_changeprocs(const wxString &) override {
    res_template_message("Use of the parse_value_no_changeprocs in a template resource.\n");
    return false;
  }
  void write_out_value(wxTextOutputStream &) override {
    res_template_message("Use of the write_out_value in a template resource.\n");
  }
};

template <class T> class genflag_res_t : public template_res_base<T, true> {
public:
  genflag_res_t(const T &v, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
      : template_res_base<T, true>(v, name, file_mask, group_mask) {}
  bool parse_value_no_changeprocs(const wxString &) override {
    res_template_message("Use of the parse_value_no_changeprocs in a template flag resource.\n");
    return false;
  }
  void write_out_value(wxTextOutputStream &) override {
    res_template_message("Use of the write_out_value in a template flag resource.\n");
  }
};

// Decimal text of unsigned 64-bit numbers (frame timestamps). The reader fails on a
// minus sign before the digits and on values past 2^64 - 1 (the number is then 0).
bool wxStringToULongLong(const wxString &text, unsigned long long *number);
wxString ULongLongTowxString(const unsigned long long &number);
