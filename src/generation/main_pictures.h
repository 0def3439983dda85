// The offer's main pictures (the gallery, imageList of the answer): each is downloaded into the package
// folder under a fresh 32-digit name with the format's extension (".ali" for the listing assistant,
// ".tbi" for Taobao Assistant 5.x), and listed in the record's picture field as
// "<name>:1:<position>:|;" in document order, positions counting the pictures saved.
#pragma once

#include "generation/offer_record.h"
#include "generation/stage_context.h"
#include "xml/xml_document.h"

namespace quorvane::generation {

// Fills record.picture_field and writes the files. Names are the full digest of a process-wide strictly
// increasing millisecond stamp, the subject and the offer id, so no two pictures share a name. Only a
// picture is saved (picture_answer.h): a picture the server says is gone (404, 410), or one without an
// address, is left out with the line " 主图不存在，已跳过：" + address, and the positions of the pictures
// after it move up; a picture that brings nothing otherwise is fetched once more, and when it still brings
// nothing the stage ends with the line " 主图下载失败：" + address and false: the offer fails. Removes the
// imageList elements from `document`. Stops, logging and writing nothing more, once the run is stopped. A
// picture file that cannot be written ends the stage with its line (StageContext::write_picture) and false.
// The caller removes the pictures of an offer that fails (their names are the offer's own).
bool download_main_pictures(xml::XmlDocument& document, OfferRecord& record, const StageContext& ctx);

}  // namespace quorvane::generation
