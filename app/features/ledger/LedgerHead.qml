import QtQuick
import Voma

// The head of one block: its title (a period, or a group's name), the balance of
// its flow when balances may be seen, its income and expense, and the chevron
// that opens and closes it.
CardSegment {
    id: bar
    property var head: ({})
    property bool expanded: false
    property bool canSeeBalance: false
    property int turnMillis: 320
    signal toggled

    roundTop: true
    roundBottom: !expanded
    implicitHeight: 68

    function netColor(sign) {
        return sign > 0 ? VomaColors.amountIncome : sign < 0 ? VomaColors.amountExpense : VomaColors.ink
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 8

        Column {
            id: titleColumn
            objectName: "headTitle"
            anchors.left: parent.left
            anchors.right: sumsBox.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            // A period: the number with its unit apart, and the line under it.
            Row {
                id: period
                visible: bar.head.named !== true
                Text {
                    textFormat: Text.PlainText
                    id: heading
                    text: bar.head.heading || ""
                    font.family: VomaFonts.family
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    lineHeight: 1.05
                    color: VomaColors.ink
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.baseline: heading.baseline
                    visible: text.length > 0
                    text: bar.head.unit || ""
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
            }
            Text {
                id: periodSub
                textFormat: Text.PlainText
                visible: bar.head.named !== true && text.length > 0
                text: bar.head.sub || ""
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
            // A named group: its title and, for a level-2 category, its parent.
            Text {
                visible: bar.head.named === true
                width: parent.width
                text: bar.head.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.DemiBold
                lineHeight: 1.15
                color: VomaColors.ink
            }
            Text {
                visible: bar.head.named === true && text.length > 0
                width: parent.width
                text: bar.head.subtitle || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }

        // The sums keep every digit: where the head is too narrow for them beside
        // the title (a side pane open, a large sum), they shrink as a whole
        // rather than run over the title.
        Item {
            id: sumsBox
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            readonly property real titleWidth: bar.head.named === true
                                               ? 64 : Math.max(period.implicitWidth, periodSub.implicitWidth)
            readonly property real room: parent.width - chevron.width - 8 - 12 - titleWidth
            width: Math.max(0, Math.min(sums.implicitWidth, room))
            height: sums.implicitHeight
            Column {
                id: sums
                objectName: "headSums"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                transformOrigin: Item.Right
                scale: implicitWidth > sumsBox.width ? sumsBox.width / implicitWidth : 1
                spacing: 2
                Row {
                    anchors.right: parent.right
                    visible: bar.canSeeBalance
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        anchors.baseline: net.baseline
                        text: AppLocalizations.pick("Balance", "Итог", "结余")
                        font.family: VomaFonts.family
                        font.pixelSize: 12
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: net
                        objectName: "headNet"
                        text: bar.head.net || ""
                        font.family: VomaFonts.family
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: bar.netColor(bar.head.netSign || 0)
                    }
                }
                FlowLine {
                    anchors.right: parent.right
                    income: bar.head.income || ""
                    expense: bar.head.expense || ""
                }
            }
        }

        Rectangle {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: "transparent"
            border.color: VomaColors.hairline
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: String.fromCodePoint(0xEA5F)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 14
                color: VomaColors.inkMuted
                rotation: bar.expanded ? 180 : 0
                Behavior on rotation {
                    enabled: !VomaTheme.reducedMotion
                    NumberAnimation { duration: bar.turnMillis; easing.type: Easing.InOutCubic }
                }
            }
        }
    }
    TapHandler { onTapped: bar.toggled() }
}
