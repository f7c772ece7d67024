import QtQuick
import QtQuick.Shapes
import Voma

// A period card: the dark "today" panel when the card holds today, then one row
// per longer period (boxed in a card of its own outside edit mode).
Column {
    id: card
    property var figures: ({})
    property bool boxed: true
    property bool canSeeBalance: true
    readonly property var rows: figures.rows || []
    function roundedRect(w, h, r) {
        return "M " + r + " 0 H " + (w - r) + " A " + r + " " + r + " 0 0 1 " + w + " " + r
             + " V " + (h - r) + " A " + r + " " + r + " 0 0 1 " + (w - r) + " " + h
             + " H " + r + " A " + r + " " + r + " 0 0 1 0 " + (h - r)
             + " V " + r + " A " + r + " " + r + " 0 0 1 " + r + " 0 Z"
    }
    spacing: 12

    TodayHero {
        visible: card.figures.hasToday === true
        width: card.width
    }
    Rectangle {
        visible: card.rows.length > 0
        width: card.width
        implicitHeight: rowColumn.implicitHeight + (card.boxed ? 8 : 0)
        radius: VomaTheme.radius
        color: card.boxed ? VomaColors.card : "transparent"
        Column {
            id: rowColumn
            y: card.boxed ? 4 : 0
            width: parent.width
            Repeater {
                model: card.rows
                Column {
                    required property var modelData
                    required property int index
                    width: rowColumn.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: VomaColors.hairline
                    }
                    PeriodRow { width: parent.width; row: modelData }
                }
            }
        }
    }

    component TodayHero: Item {
        implicitHeight: 176
        Shape {
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: card.width; y2: 176
                    GradientStop { position: 0; color: "#1A140C" }
                    GradientStop { position: 0.5; color: "#3A2A18" }
                    GradientStop { position: 1; color: "#6A5338" }
                }
                PathSvg { path: card.roundedRect(card.width, 176, 20) }
            }
        }
        Item {
            anchors.fill: parent
            clip: true
            Image {
                width: parent.width
                fillMode: Image.PreserveAspectFit
                verticalAlignment: Image.AlignTop
                source: "qrc:/Voma/assets/home/today_flow.png"
                opacity: 0.1
            }
        }
        Column {
            x: 20
            y: 18
            width: parent.width - 40
            Text {
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Today", "Сегодня", "今日收支")
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: "white"
            }
        }
        Column {
            x: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            width: parent.width - 40
            spacing: 0
            Text {
                textFormat: Text.PlainText
                visible: card.canSeeBalance
                text: AppLocalizations.pick("Balance", "Итог", "结余")
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: Qt.rgba(1, 1, 1, 0.78)
            }
            Item { visible: card.canSeeBalance; width: 1; height: 4 }
            MoneyText {
                visible: card.canSeeBalance
                objectName: "todayBalance"
                readonly property real net: (card.figures.todayIncome || 0) - (card.figures.todayExpense || 0)
                cents: net
                animate: true
                color: VomaColors.flowBalanceColor(net, "white")
                font: Qt.font({ family: VomaFonts.family, pixelSize: 34, weight: Font.DemiBold })
            }
            Item { visible: card.canSeeBalance; width: 1; height: 10 }
            Row {
                spacing: 0
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppLocalizations.pick("Income", "Доход", "总收入") + " "
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.72)
                }
                MoneyText {
                    objectName: "todayIncome"
                    anchors.verticalCenter: parent.verticalCenter
                    cents: card.figures.todayIncome || 0
                    animate: true
                    color: VomaColors.amountIncome
                    font: Qt.font({ family: VomaFonts.family, pixelSize: 12, weight: Font.DemiBold })
                }
                Item { width: 16; height: 1 }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppLocalizations.pick("Expense", "Расход", "总支出") + " "
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.72)
                }
                MoneyText {
                    objectName: "todayExpense"
                    anchors.verticalCenter: parent.verticalCenter
                    cents: card.figures.todayExpense || 0
                    animate: true
                    color: VomaColors.amountExpense
                    font: Qt.font({ family: VomaFonts.family, pixelSize: 12, weight: Font.DemiBold })
                }
            }
        }
    }

    component PeriodRow: Item {
        id: periodRow
        property var row
        readonly property var glyphs: ({ week: 0xFD30, month: 0xFD2F, year: 0xEA53 })
        implicitHeight: 36 + 24
        Rectangle {
            id: disc
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: VomaColors.accentFill
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: String.fromCodePoint(periodRow.glyphs[periodRow.row.period] || 0xEA53)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 18
                color: "#9A6528"
            }
        }
        Column {
            anchors.left: disc.right
            anchors.leftMargin: 12
            anchors.right: sums.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: periodRow.row.label
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideRight
                text: periodRow.row.range
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }
        Column {
            id: sums
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            SumLine {
                anchors.right: parent.right
                label: AppLocalizations.pick("Income", "Доход", "总收入")
                cents: periodRow.row.income
                tone: VomaColors.amountIncome
            }
            SumLine {
                anchors.right: parent.right
                label: AppLocalizations.pick("Expense", "Расход", "总支出")
                cents: periodRow.row.expense
                tone: VomaColors.amountExpense
            }
        }
    }

    component SumLine: Row {
        property string label
        property real cents
        property color tone
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label + " "
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
        MoneyText {
            anchors.verticalCenter: parent.verticalCenter
            cents: parent.cents
            animate: true
            alignment: Text.AlignRight
            color: parent.tone
            font: Qt.font({ family: VomaFonts.family, pixelSize: 12, weight: Font.DemiBold })
        }
    }
}
