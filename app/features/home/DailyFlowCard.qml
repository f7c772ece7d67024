import QtQuick
import Voma

// The body of the monthly trend card: the painted chart, the tip with the selected
// day's income and expense at the top, and its date in a chip under the axis.
Item {
    id: card
    property var days: []
    implicitHeight: days.length === 0 ? 120 : 212

    Text {
        textFormat: Text.PlainText
        visible: card.days.length === 0
        anchors.centerIn: parent
        text: AppLocalizations.pick("No data yet", "Пока нет данных", "暂无数据")
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }

    DailyFlowChart {
        id: chart
        objectName: "dailyChart"
        visible: card.days.length > 0
        anchors.fill: parent
        days: card.days
        gridColor: VomaColors.hairline
        labelColor: VomaColors.inkMuted
        lineColor: VomaColors.ink
        languageCode: AppLocalizations.localeName
        fontFamily: VomaFonts.family
        // Taps and horizontal drags anywhere on the chart move the selection.
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: mouse => chart.selectAt(mouse.x)
            onPositionChanged: mouse => chart.selectAt(mouse.x)
        }
    }

    // The day labels under the axis, each centred on its day.
    Repeater {
        model: card.days.length > 0 ? chart.dayLabels : []
        Text {
            required property var modelData
            objectName: "dayLabel"
            x: modelData.x - width / 2
            y: chart.dayLabelTop
            text: modelData.text
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 10
            color: VomaColors.inkMuted
        }
    }

    Chip {
        objectName: "tipChip"
        visible: card.days.length > 0
        x: chart.tipLeft
        y: 0
        sidePadding: 10
        endPadding: 8
        Column {
            spacing: 4
            TipLine {
                dot: VomaColors.amountIncome
                label: AppLocalizations.pick("Income", "Доход", "收入")
                cents: chart.selectedIncome
            }
            TipLine {
                dot: VomaColors.amountExpense
                label: AppLocalizations.pick("Expense", "Расход", "支出")
                cents: chart.selectedExpense
            }
        }
    }
    Chip {
        objectName: "dateChip"
        visible: card.days.length > 0
        x: chart.dateLeft
        y: card.height - height - 2
        sidePadding: 8
        endPadding: 3
        Text {
            textFormat: Text.PlainText
            text: chart.selectedDate
            font.family: VomaFonts.family
            font.pixelSize: 11
            font.weight: Font.Bold
            color: VomaColors.ink
        }
    }

    component Chip: Rectangle {
        id: chip
        property real sidePadding
        property real endPadding
        default property alias content: holder.data
        width: holder.childrenRect.width + 2 * sidePadding
        height: holder.childrenRect.height + 2 * endPadding
        radius: 12
        color: VomaColors.card
        border.width: 1
        border.color: VomaColors.hairline
        Item {
            id: holder
            x: chip.sidePadding
            y: chip.endPadding
        }
    }

    component TipLine: Row {
        property color dot
        property string label
        property real cents
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: parent.dot
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label + " " + Money.formatPlainMoney(parent.cents, AppLocalizations.localeName, 2)
            font.family: VomaFonts.family
            font.pixelSize: 11
            color: VomaColors.ink
        }
    }
}
