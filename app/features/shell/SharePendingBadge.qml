import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Incoming files held for the current book, at the lower right above the shell:
// absent with none; a press continues serving them.
Rectangle {
    id: badge
    objectName: "sharePendingBadge"
    property int count: ShareIntake.pendingCount
    property bool receiving: ShareIntake.receiving
    readonly property bool usable: count > 0
    signal pressed

    visible: count > 0 || receiving
    implicitWidth: row.implicitWidth + 28
    implicitHeight: 40
    radius: height / 2
    color: VomaColors.accentFill
    opacity: usable ? 1 : 0.7
    border.color: VomaColors.hairline

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        ProgressRing {
            visible: badge.receiving
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Text {
            textFormat: Text.PlainText
            text: badge.receiving ? AppLocalizations.pick("Importing attachments…", "Импорт вложений…", "正在导入附件…")
                                  : AppLocalizations.pick("Pending", "Ожидают", "待处理")
            color: VomaColors.accentInk
            font.pixelSize: 14
        }
        Text {
            visible: badge.count > 0
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEB02)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 18
            color: VomaColors.accentInk
        }
        Text {
            objectName: "sharePendingCount"
            visible: badge.count > 0
            textFormat: Text.PlainText
            text: String(badge.count)
            color: VomaColors.accentInk
            font.pixelSize: 14
            font.bold: true
        }
    }
    // Taken from the press on, used or not (while only importing), so that a
    // tap on the badge never also reaches the row beneath it.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: if (badge.usable) badge.pressed()
    }
}
