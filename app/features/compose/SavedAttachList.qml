import QtQuick
import Voma

// The stored files of an entry or of one step of a document, read-only: each
// opens in the viewer or is saved as a copy. Titled by the step it belongs to
// ("Approve attachments"), or plainly "Attachments" without one. It goes once closed.
AttachSheet {
    objectName: "savedAttachList"
    property string label: ""
    editable: false
    title: label === "" ? "" : AppLocalizations.pick(label + " attachments", "Вложения «" + label + "»", label + "附件")
    onClosed: destroy()
}
