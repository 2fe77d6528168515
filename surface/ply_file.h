#pragma once
// A small PLY reader and writer with the calling style of the common C PLY
// libraries: open, read the header, register one callback per property, read;
// or create, declare comments, elements and properties, write the header,
// write every value in order, close. ASCII and both binary byte orders, every
// scalar type and list properties; header lines (comments included) may be up
// to 16383 characters long.
//
// The reader never reserves memory from a count in the file: values are
// handed to the callbacks as they are read, and an element count or list
// length that needs more bytes than the file has left fails the read.
// The FILE given to ply_open_from_file or ply_create_to_file stays the
// caller's: ply_close never closes it.

#include <cstdint>
#include <cstdio>

class wxOutputStream;

struct t_ply_;
struct t_ply_element_;
struct t_ply_property_;
struct t_ply_argument_;
typedef t_ply_ *p_ply;
typedef t_ply_element_ *p_ply_element;
typedef t_ply_property_ *p_ply_property;
typedef t_ply_argument_ *p_ply_argument;

enum e_ply_storage_mode { PLY_BIG_ENDIAN, PLY_LITTLE_ENDIAN, PLY_ASCII, PLY_DEFAULT };

// The C-style names (int8 ...) and the older ones (char ...) are the same types.
enum e_ply_type {
  PLY_INT8,
  PLY_UINT8,
  PLY_INT16,
  PLY_UINT16,
  PLY_INT32,
  PLY_UINT32,
  PLY_FLOAT32,
  PLY_FLOAT64,
  PLY_LIST,
  PLY_CHAR = PLY_INT8,
  PLY_UCHAR = PLY_UINT8,
  PLY_SHORT = PLY_INT16,
  PLY_USHORT = PLY_UINT16,
  PLY_INT = PLY_INT32,
  PLY_UINT = PLY_UINT32,
  PLY_FLOAT = PLY_FLOAT32,
  PLY_DOUBLE = PLY_FLOAT64,
};

// Longest header line, end of line excluded.
constexpr int ply_max_line = 16383;

// Receives the library's own description of what went wrong; null discards it.
typedef void (*p_ply_error_cb)(p_ply ply, const char *message);
// Called once per value read; 0 stops the read (ply_read then fails).
typedef int (*p_ply_read_cb)(p_ply_argument argument);

// Reading.
p_ply ply_open_from_file(FILE *fp, p_ply_error_cb error_cb, long idata, void *pdata);
int ply_read_header(p_ply ply);
// Registers cb for a property of an element and returns the element's
// instance count; 0 when the element or the property does not exist.
long ply_set_read_cb(p_ply ply, const char *element_name, const char *property_name, p_ply_read_cb read_cb, void *pdata,
                     long idata);
int ply_read(p_ply ply);

// Header contents, in file order: pass null for the first, the last one
// returned for the next; null after the last.
const char *ply_get_next_comment(p_ply ply, const char *last);
const char *ply_get_next_obj_info(p_ply ply, const char *last);
p_ply_element ply_get_next_element(p_ply ply, p_ply_element last);
int ply_get_element_info(p_ply_element element, const char **name, long *ninstances);
p_ply_property ply_get_next_property(p_ply_element element, p_ply_property last);
int ply_get_property_info(p_ply_property property, const char **name, e_ply_type *type, e_ply_type *length_type,
                          e_ply_type *value_type);
e_ply_storage_mode ply_get_storage_mode(p_ply ply);

// Inside a read callback. For a list the callback is called first with
// value_index -1 and the list's length as the value, then for each entry.
int ply_get_argument_element(p_ply_argument argument, p_ply_element *element, long *instance_index);
int ply_get_argument_property(p_ply_argument argument, p_ply_property *property, long *length, long *value_index);
int ply_get_argument_user_data(p_ply_argument argument, void **pdata, long *idata);
double ply_get_argument_value(p_ply_argument argument);
int ply_get_ply_user_data(p_ply ply, void **pdata, long *idata);

// Writing. PLY_DEFAULT writes the byte order of this machine.
p_ply ply_create_to_file(FILE *fp, e_ply_storage_mode storage_mode, p_ply_error_cb error_cb, long idata, void *pdata);
// The same onto a stream (the safe-save temporary file, for instance).
p_ply ply_create_to_stream(wxOutputStream *out, e_ply_storage_mode storage_mode, p_ply_error_cb error_cb, long idata,
                           void *pdata);
int ply_add_element(p_ply ply, const char *name, long ninstances);
int ply_add_scalar_property(p_ply ply, const char *name, e_ply_type type);
int ply_add_list_property(p_ply ply, const char *name, e_ply_type length_type, e_ply_type value_type);
int ply_add_comment(p_ply ply, const char *comment);
int ply_add_obj_info(p_ply ply, const char *obj_info);
int ply_write_header(p_ply ply);
// The next value in file order (a list's length first, then its entries),
// converted to the property's type; a value the type cannot hold is refused.
int ply_write(p_ply ply, double value);

// Frees the handle. When writing it first writes out what is buffered; 0 when
// that (or any earlier write) failed. Reading: 0 only for a null handle.
int ply_close(p_ply ply);
