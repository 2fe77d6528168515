/*
 * Turns a data set whose pixel values are labels into one object per label.
 * create_objects_from_labels drives the run: it tallies the values of the frames, lists the labels
 * found, pairs each with a target object, puts its questions to the user and then lets grassfire
 * segment the labels one by one. 8-bit values are labels as they stand; 16-bit values become
 * labels through slope and intercept, and are mapped back for the segmentation. The tally carries
 * a `categorical` flag which, once cleared, ends the counting and makes labels_fit refuse the
 * data.
 */
#include "analysis/label_objects.h"

#include "analysis/grassfire.h"
#include "analysis/object_surfaces.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <chrono>
#include <cmath>
#include <wx/log.h>

namespace {

bool sixteen_bit_data() { return res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit; }

label_count count_document(bool sixteen) {
  label_count c;
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  const std::size_t n = std::size_t(std::max(0L, res->RES_BUF_WIDTH->read(nullptr))) *
                        std::size_t(std::max(0L, res->RES_BUF_HEIGHT->read(nullptr)));
  const double slope = res->RES_DICOM_HUM->read(nullptr), intercept = res->RES_DICOM_HUB->read(nullptr);
  for (long f = 0; f < frames && c.categorical; ++f) {
    const cip_t image = bufp->imagecp(f);
    // Frames without an image or with fewer pixels than the document's frame size are left out of
    // the tally.
    if (!image.ptr || std::size_t(image.ptr->size) < n) continue;
    if (sixteen) {
      // The stored 16-bit values are counted, not the windowed 8-bit ones, because windowing would
      // change the labels.
      if (image.ptr->pixels16) count_labels(image.ptr->pixels16, n, dicom_utility::dicom.padding, slope, intercept, c);
      continue;
    }
    image.update();
    if (image.ptr->pixels) count_labels(image.ptr->pixels, n, c);
  }
  return c;
}

// Asks before contours of existing objects are replaced; true to go on.
bool may_overwrite(const std::vector<long> &targets) {
  // Only targets that already hold contours are listed, and without any there is no question. The
  // targets index the object array directly, so labels_fit must have passed them first.
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  wxString text = "This will overwrite the contours in the following object(s):\n";
  bool any = false;
  for (long t : targets) {
    if (objects[t].sets.empty()) continue;
    text += wxString::Format("  '%s'\n", objects[t].name);
    any = true;
  }
  if (!any) return true;
  text += "Do you want to continue?";
  return ui().question(text, "Create objects from label data", false) == wxYES;
}

} // namespace

// Zero is background and not counted. This form never clears `categorical`; an ordinary grey image
// is refused later for having too many labels.
void count_labels(const unsigned char *pixels, std::size_t n, label_count &c) {
  for (std::size_t i = 0; i < n; ++i)
    if (pixels[i]) ++c.counts[pixels[i]];
}

// Apart from padding, each pixel must come within 0.01 of a whole number from 1 to 255. With slope
// 0.5 and intercept 0, a stored 6 counts as label 3, while a stored 7 gives 3.5 and ends the
// count.
void count_labels(const unsigned short *pixels, std::size_t n, unsigned short padding, double slope, double intercept,
                  label_count &c) {
  for (std::size_t i = 0; i < n && c.categorical; ++i) {
    if (padding != 0 && pixels[i] == padding) continue;
    const double u = pixels[i] * slope + intercept;
    const double whole = std::round(u);
    if (std::fabs(u - whole) > 0.01 || whole < 1 || whole > 255) {
      c.categorical = false;
      break;
    }
    ++c.counts[long(whole)];
  }
}

// Labels come out in ascending order. The list may grow to one more than user_objects, which is
// enough for labels_fit to see that there are too many.
std::vector<long> label_list(const label_count &c) {
  std::vector<long> labels;
  for (long v = 1; v < 256 && labels.size() <= std::size_t(user_objects); ++v)
    if (c.counts[v] > 0) labels.push_back(v);
  return labels;
}

// With current object 0 the label itself picks the object; otherwise the labels fill consecutive
// objects from the current one. Labels 2 and 5 go to objects 1 and 4 when current is 0, and to 3
// and 4 when it is 3.
std::vector<long> label_targets(const std::vector<long> &labels, long current) {
  std::vector<long> targets;
  for (std::size_t i = 0; i < labels.size(); ++i)
    targets.push_back(current == 0 ? labels[i] - 1 : current + long(i));
  return targets;
}

bool labels_fit(const label_count &c, const std::vector<long> &labels, long current) {
  if (!c.categorical || current < 0 || current + long(labels.size()) > user_objects) return false;
  // The number of labels alone does not settle it: with current object 0 a single high label can
  // point past the last object.
  for (long t : label_targets(labels, current))
    if (t < 0 || t >= user_objects) return false;
  return true;
}

// Inverse of the rescaling in count_labels, so slope must not be zero. With slope 0.5 and
// intercept 1, label 3 is stored as 4.
long stored_label_value(long label, double slope, double intercept) {
  return std::lround((double(label) - intercept) / slope);
}

void create_objects_from_labels() {
  if (!bufp) return;
  const bool sixteen = sixteen_bit_data();
  const label_count c = count_document(sixteen);
  const std::vector<long> labels = label_list(c);
  const long current = res->CURRENT_OBJECT->read(nullptr);
  const long n = long(labels.size());
  if (!labels_fit(c, labels, current)) {
    wxLogWarning("This is not categorical data, or there are more labels than available objects.");
    return;
  }
  // An empty list passes labels_fit, so blank data is caught here.
  if (n == 0) {
    wxLogWarning("This is a blank data set containing no labels at all.");
    return;
  }
  if (!res->RES_EXPERT_MODE->read(nullptr) && n > 30 &&
      ui().question(
          wxString::Format("There are %li different labels.\nStill continue to create objects from this data?", n),
          "Create objects from label data", false) != wxYES)
    return;
  const std::vector<long> targets = label_targets(labels, current);
  if (!may_overwrite(targets)) return;
  // Every question before the first object changes, so that a Cancel changes nothing.
  if (check_unsaved_results(targets)) return;
  for (long t : targets)
    if (check_cortical_object((int)t)) return;

  using clock = std::chrono::steady_clock;
  auto since = [](clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t).count();
  };
  auto watch = clock::now();
  bool dialog = false, made = false;
  // Lives until the function returns and so spans all the segmentation below.
  const surfaces_agreed agreed(targets);
  const double slope = res->RES_DICOM_HUM->read(nullptr), intercept = res->RES_DICOM_HUB->read(nullptr);
  for (long i = 0; i < n; ++i) {
    const wxString text = wxString::Format("Currently creating object %li of %li.", i, n);
    // The bar opens only if a quarter of a second has gone by within the first quarter of the
    // labels, so a run that is nearly done does not open one. With 10 labels that means i = 1 at
    // the latest.
    if (!dialog && since(watch) > 250999 && i < n / 4) {
      ui().progress_begin("Creating objects from labels", text, int(n), true);
      dialog = true;
      watch = clock::now();
    } else if (dialog && since(watch) > 100999) {
      // A cancel stops the loop but keeps the objects made so far; their pending writes still go
      // out below.
      if (!ui().progress_update(int(i), text)) break;
      watch = clock::now();
    }
    const long value = sixteen ? stored_label_value(labels[i], slope, intercept) : labels[i];
    made |= grassfire::segment_label(value, targets[i], 0, 1, true);
  }
  if (dialog) ui().progress_end();
  if (made) base_res_t::make_pending_writes_happen();
}
