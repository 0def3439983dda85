// The offer's main pictures (the gallery, imageList of the answer): each is downloaded into the package
// folder under a fresh 32-digit name with the format's extension (".ali" for the listing assistant,
// ".tbi" for Taobao Assistant 5.x), and listed in the record's picture field as
// "<name>:1:<position>:|;" in document order.
#pragma once

#include "generation/offer_record.h"
#include "generation/stage_context.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

// Fills record.picture_field and writes the files (an empty download is written and listed too, and
// logged with a line of its own). Names are the full digest of a process-wide strictly increasing
// millisecond stamp, the subject and the offer id, so no two pictures share a name. Removes the imageList
// elements from `document`. Stops, logging and writing nothing more, once the run is stopped. A picture
// file that cannot be written ends the stage with its line (StageContext::write_picture) and false: the
// offer fails; the pictures written before it stay.
bool download_main_pictures(xml::XmlDocument& document, OfferRecord& record, const StageContext& ctx);

}  // namespace quorvane::generation
