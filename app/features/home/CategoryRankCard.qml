import QtQuick
import QtQuick.Layouts
import Voma

// A ranked list of slices (categories, or counterpart accounts) with shares of the
// whole list and bars against the largest; more than five rows fold behind a toggle.
ColumnLayout {
    id: card
    property var slices: []
    property string amountType: "expense"
    property bool opensRows: false
    property bool expanded: false
    readonly property bool collapsible: slices.length > 5
    readonly property int shownRows: collapsible && !expanded ? 5 : slices.length
    readonly property color amountColor: amountType === "income" ? VomaColors.amountIncome
                                        : amountType === "transfer" ? VomaColors.amountTransfer
                                        : VomaColors.amountExpense
    signal rowOpened(string key)
    spacing: 12

    Item {
        visible: card.slices.length === 0
        Layout.fillWidth: true
        implicitHeight: 88
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: AppLocalizations.pick("No data yet", "Пока нет данных", "暂无数据")
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
    }
    Repeater {
        model: card.shownRows
        RankRow {
            required property int index
            Layout.fillWidth: true
            rank: index + 1
            slice: card.slices[index]
        }
    }
    Item {
        id: toggle
        objectName: "rankToggle"
        visible: card.collapsible
        Layout.fillWidth: true
        implicitHeight: toggleRow.implicitHeight + 12
        Row {
            id: toggleRow
            anchors.centerIn: parent
            spacing: 2
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: card.expanded ? AppLocalizations.pick("Show less", "Свернуть", "点击收起")
                                    : AppLocalizations.pick("Show more", "Показать ещё", "点击展开")
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(card.expanded ? 0xEA62 : 0xEA5F)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 18
                color: VomaColors.inkMuted
            }
        }
        TapHandler { onTapped: card.expanded = !card.expanded }
    }

    component RankRow: Item {
        id: row
        property int rank
        property var slice
        objectName: "rankRow-" + (slice ? slice.id : "")
        implicitHeight: line.height + 6 + 3
        Rectangle {
            anchors.fill: parent
            anchors.margins: -4
            radius: 12
            color: VomaColors.ink
            opacity: rowTap.pressed ? 0.06 : 0
        }
        RowLayout {
            id: line
            width: parent.width
            spacing: 0
            Text {
                textFormat: Text.PlainText
                Layout.preferredWidth: 18
                text: row.rank
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            CategoryIcon {
                iconKey: row.slice.icon
                color: VomaColors.fromArgb(row.slice.color)
                size: 22
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                text: row.slice.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.ink
            }
            Text {
                textFormat: Text.PlainText
                objectName: "rankShare"
                text: row.slice.share
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
            MoneyText {
                cents: row.slice.cents
                animate: true
                alignment: Text.AlignRight
                color: card.amountColor
                font: Qt.font({ family: VomaFonts.family, pixelSize: 12, weight: Font.DemiBold })
            }
        }
        SmoothLinearProgressIndicator {
            objectName: "rankBar"
            x: 48
            y: line.height + 6
            width: parent.width - 48
            barHeight: 3
            targetValue: row.slice.bar
            color: VomaColors.fromArgb(row.slice.color)
        }
        TapHandler {
            id: rowTap
            enabled: card.opensRows
            onTapped: card.rowOpened(row.slice.id)
        }
    }
}
