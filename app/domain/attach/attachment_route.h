#pragma once
// Where an attachment opens, by its name and type: pictures, PDFs and files of no
// known kind in the attachment viewer; whatever the document viewer reads there;
// other files the user accepted as attachments in the program the system
// associates with them.
#include <string_view>

namespace voma {

enum class AttachmentRoute { viewer, documentViewer, elsewhere };

// An empty mime is taken from the name.
AttachmentRoute attachmentRouteOf(std::string_view mime, std::string_view name);

}  // namespace voma
