#include "core/file_names.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace {

// A byte with no form in the character set stands as this character plus the
// byte, as the toolkit's own UTF-8 conversion holds it.
constexpr wchar_t escape_base = 0x100000;
bool is_escape(wchar_t c) { return c >= escape_base && c < escape_base + 0x100; }

// The converted characters into the caller's buffer, as the toolkit's
// conversions give them: the count needed without one.
template <class C> size_t put(const std::basic_string<C> &out, C *dst, size_t dst_len) {
  if (!dst) return out.size();
  if (dst_len < out.size()) return wxCONV_FAILED;
  std::memcpy(dst, out.data(), out.size() * sizeof(C));
  return out.size();
}

class iconv_handle {
public:
  iconv_handle(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
  ~iconv_handle() {
    if (ok()) iconv_close(cd_);
  }
  iconv_handle(const iconv_handle &) = delete;
  iconv_handle &operator=(const iconv_handle &) = delete;
  bool ok() const { return cd_ != (iconv_t)-1; }
  // Converts the first character of in[0, n) into out; the bytes it took,
  // 0 when in does not begin with a whole character of the set.
  size_t one(const char *in, size_t n, char *out, size_t *out_bytes) {
    char *from = const_cast<char *>(in), *to = out;
    size_t left = n, room = *out_bytes;
    iconv(cd_, &from, &left, &to, &room);
    const size_t taken = n - left;
    *out_bytes -= room;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return *out_bytes > 0 ? taken : 0;
  }

private:
  iconv_t cd_;
};

// Names in a character set other than UTF-8, through iconv, one character at
// a time: a byte that begins no character of the set is escaped, alone.
class charset_names final : public wxMBConv {
public:
  explicit charset_names(std::string charset) : charset_(std::move(charset)) {}

  size_t ToWChar(wchar_t *dst, size_t dst_len, const char *src, size_t src_len = wxNO_LEN) const override {
    if (src_len == wxNO_LEN) src_len = std::strlen(src) + 1;
    iconv_handle cd("WCHAR_T", charset_.c_str());
    if (!cd.ok()) return wxCONV_FAILED;
    std::wstring out;
    for (size_t at = 0; at < src_len;) {
      const unsigned char b = (unsigned char)src[at];
      if (b < 0x80) {
        out += (wchar_t)b;
        ++at;
        continue;
      }
      wchar_t c = 0;
      size_t made = sizeof c;
      size_t taken = cd.one(src + at, src_len - at, reinterpret_cast<char *>(&c), &made);
      // A character of the escapes' own range would come back as bytes.
      if (taken == 0 || made != sizeof c || is_escape(c)) {
        c = escape_base + b;
        taken = 1;
      }
      out += c;
      at += taken;
    }
    return put(out, dst, dst_len);
  }

  size_t FromWChar(char *dst, size_t dst_len, const wchar_t *src, size_t src_len = wxNO_LEN) const override {
    if (src_len == wxNO_LEN) src_len = std::wcslen(src) + 1;
    iconv_handle cd(charset_.c_str(), "WCHAR_T");
    if (!cd.ok()) return wxCONV_FAILED;
    std::string out;
    for (size_t at = 0; at < src_len; ++at) {
      const wchar_t c = src[at];
      if (c >= 0 && c < 0x80) {
        out += (char)c;
      } else if (is_escape(c)) {
        out += (char)(c - escape_base);
      } else {
        char bytes[16];
        size_t made = sizeof bytes;
        if (cd.one(reinterpret_cast<const char *>(&c), sizeof c, bytes, &made) != sizeof c) return wxCONV_FAILED;
        out.append(bytes, made);
      }
    }
    return put(out, dst, dst_len);
  }

  wxMBConv *Clone() const override { return new charset_names(charset_); }

private:
  std::string charset_;
};

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), whatever
// locale the program itself runs in.
std::string locale_charset() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
  if (!user) return "UTF-8";
  const std::string charset = nl_langinfo_l(CODESET, user);
  freelocale(user);
  return charset;
}

// Kept to the very end: the toolkit may name files as it shuts down.
wxMBConv &conversion() {
  static wxMBConv *const conv = [] {
    std::unique_ptr<wxMBConv> c = file_name_conversion(locale_charset());
    return (c ? std::move(c) : file_name_conversion("UTF-8")).release();
  }();
  return *conv;
}

// From the program's start: a program without a window never gets the
// toolkit's own.
[[maybe_unused]] const bool installed_at_start = (install_file_name_conversion(), true);

} // namespace

std::unique_ptr<wxMBConv> file_name_conversion(const std::string &charset) {
  wxString name(charset);
  name.MakeUpper();
  if (name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
    return std::make_unique<wxMBConvUTF8>(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  if (!iconv_handle("WCHAR_T", charset.c_str()).ok() || !iconv_handle(charset.c_str(), "WCHAR_T").ok()) return nullptr;
  return std::make_unique<charset_names>(charset);
}

void install_file_name_conversion() { wxConvFileName = &conversion(); }

std::string path_bytes(const wxString &path) {
  const wxScopedCharBuffer bytes = path.mb_str(conversion());
  return std::string(bytes.data(), bytes.length());
}

wxString path_text(const std::string &bytes) { return wxString(bytes.data(), conversion(), bytes.size()); }

wxString shown_name(const wxString &text) {
  wxString shown;
  for (const wxUniChar c : text) {
    const wchar_t w = (wchar_t)c.GetValue();
    if (is_escape(w))
      shown += wxString::Format("\\x%02X", (unsigned)(w - escape_base));
    else
      shown += c;
  }
  return shown;
}
