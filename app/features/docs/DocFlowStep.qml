import QtQuick
import QtQuick.Layouts
import Voma

// One event of a document's timeline: who did what and when, the note, and how
// many files came with it; a tap lists those files. The last row has no line down
// to the next. The document's page and the page and edit sheet of the entry it
// posted all draw their timelines with it.
Item {
    id: row
    objectName: "docStepTap"
    property var step: ({})
    readonly property int fileCount: step.files ? step.files.length : 0
    readonly property bool hasActor: (step.actor || "") !== ""
    implicitHeight: body.implicitHeight + (step.last ? 0 : 14)

    function openFiles() {
        if (fileCount > 0) AttachmentRoutes.showSaved(row, step.bookId || "", step.files, step.action || "")
    }
    TapHandler {
        id: tap
        enabled: row.fileCount > 0
        onTapped: row.openFiles()
    }
    // The ink under the heading and the actor while a row with files is pressed.
    Rectangle {
        x: 20
        y: -2
        width: row.width - 20
        height: (row.hasActor ? actorLine.y + actorLine.height : headLine.height) + 4
        radius: 6
        color: VomaColors.hairline
        visible: tap.pressed
    }

    Rectangle {
        x: 4
        y: 6
        width: 9
        height: 9
        radius: 4.5
        color: VomaColors.accentInk
    }
    Rectangle {
        visible: !row.step.last
        x: 8
        y: 18
        width: 1
        height: row.height - 18
        color: VomaColors.hairline
    }
    ColumnLayout {
        id: body
        x: 24
        width: row.width - 24
        spacing: 4
        RowLayout {
            id: headLine
            objectName: "docStepHead"
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.step.action || ""
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                textFormat: Text.PlainText
                text: row.step.time || ""
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
        }
        RowLayout {
            id: actorLine
            visible: row.hasActor
            Layout.fillWidth: true
            spacing: 6
            MemberFace {
                objectName: "docStepFace"
                size: 16
                person: ({ color: row.step.actorColor, icon: row.step.actorIcon })
            }
            Text {
                objectName: "docStepActor"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.step.actor || ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            AttachCount { visible: row.fileCount > 0; count: row.fileCount }
        }
        RowLayout {
            visible: (row.fileCount > 0 && !row.hasActor) || (row.step.note || "") !== ""
            Layout.fillWidth: true
            spacing: 6
            AttachCount { visible: row.fileCount > 0 && !row.hasActor; count: row.fileCount }
            ClampedNote {
                objectName: "docStepNote"
                Layout.fillWidth: true
                text: row.step.note || ""
            }
        }
    }

    component AttachCount: Row {
        property int count: 0
        objectName: "docStepAttachCount"
        spacing: 2
        Text {
            textFormat: Text.PlainText
            text: String.fromCodePoint(60162)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 14
            color: VomaColors.ink
        }
        Text {
            textFormat: Text.PlainText
            text: parent.count
            font.family: VomaFonts.family
            font.pixelSize: 12
            font.weight: Font.Bold
            color: VomaColors.ink
        }
    }
}
