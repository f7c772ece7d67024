import QtQuick
import QtQuick.Controls
import Voma

// The history of one book, newest first: who changed what and when, narrowed to
// one kind by the filter strip. A row whose subject is still in the book opens
// the subject's change records; a document's row opens the document's page.
Rectangle {
    id: page
    objectName: "activityLogPage"
    property bool canGoBack: true
    property string bookId: ""
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    ActivityLogModel {
        id: log
        objectName: "activityLogModel"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
    }
    function toneColor(tone) {
        if (tone.startsWith("doc:")) return VomaColors.docAmountColor(tone.substring(4), VomaColors.dark)
        if (tone.length > 0) return VomaColors.txAmountColor(tone, VomaColors.dark)
        return VomaColors.ink
    }
    function open(row) {
        if (row.scope === "doc") {
            PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/docs/DocDetailPage.qml"), {
                docId: row.subject
            })
            return
        }
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/OpRecordDetailPage.qml"), {
            canGoBack: true, bookId: log.bookId, scope: row.scope, subjectId: row.subject
        })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Activity", "Операции", "操作记录")
    }
    Flickable {
        id: strip
        objectName: "activityFilters"
        anchors.top: bar.bottom
        width: parent.width
        height: 44
        contentWidth: filterRow.width + 32
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        Row {
            id: filterRow
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: log.filters
                Rectangle {
                    required property var modelData
                    readonly property bool chosen: log.scope === modelData.scope
                    objectName: "activityFilter_" + (modelData.scope || "all")
                    width: filterText.implicitWidth + 24
                    height: 32
                    radius: 16
                    color: chosen ? VomaColors.hairline : "transparent"
                    Text {
                        id: filterText
                        anchors.centerIn: parent
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: parent.chosen ? VomaColors.ink : VomaColors.inkMuted
                    }
                    TapHandler { onTapped: log.scope = modelData.scope }
                }
            }
        }
    }
    ListView {
        id: list
        objectName: "activityList"
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: log
        footer: Item { height: 24 }
        delegate: Item {
            id: row
            required property int index
            required property string title
            required property string detail
            required property string before
            required property string after
            required property string tone
            required property string scope
            required property string subject
            required property bool opens
            objectName: "activityRow_" + index
            width: list.width
            height: Math.max(56, texts.implicitHeight + 20)
            Column {
                id: texts
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: amount.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "activityTitle"
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Text {
                    objectName: "activityDetail"
                    width: parent.width
                    text: row.detail
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            OpAmountLine {
                id: amount
                anchors.right: chevron.visible ? chevron.left : parent.right
                // The chevron's glyph overflows its 8 px box by 8 on each side.
                anchors.rightMargin: chevron.visible ? 12 : 16
                anchors.verticalCenter: parent.verticalCenter
                before: row.before
                after: row.after
                tint: page.toneColor(row.tone)
            }
            VomaListChevron {
                id: chevron
                visible: row.opens
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - 16
                height: 1
                color: VomaColors.hairline
            }
            TapHandler {
                enabled: row.opens
                onTapped: page.open(row)
            }
        }
    }
    Text {
        objectName: "activityEmpty"
        visible: log.count === 0
        anchors.centerIn: list
        text: AppLocalizations.pick("No activity yet", "Операций пока нет", "还没有操作记录")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }
}
