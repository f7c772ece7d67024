import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The report of the open book for one month or a whole year: the totals, then a
// pie of the expenses and one of the incomes by category.
Rectangle {
    id: page
    property bool canGoBack: false
    color: VomaColors.canvas

    readonly property color expenseColor: VomaColors.amountExpense
    readonly property color incomeColor: VomaColors.amountIncome

    ReportBoard {
        id: report
        localeName: AppLocalizations.localeName
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: AppLocalizations.pick("Reports", "Отчёты", "报表")
        automaticallyImplyLeading: page.canGoBack
        Row {
            objectName: "periodButton"
            spacing: 2
            rightPadding: 8
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: report.periodLabel
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEA61)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 18
                color: VomaColors.inkMuted
            }
            TapHandler { onTapped: periodDialog.show(report.year, report.month) }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 720)
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 24
                radius: VomaTheme.radius
                color: VomaColors.card
                Column {
                    id: summary
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 10
                    SummaryRow { label: AppLocalizations.pick("Expense", "Расход", "支出"); cents: report.expenseTotal; tone: page.expenseColor }
                    SummaryRow { label: AppLocalizations.pick("Income", "Доход", "收入"); cents: report.incomeTotal; tone: page.incomeColor }
                    SummaryRow {
                        visible: report.hasCorporate
                        label: AppLocalizations.pick("Corporate payments", "Корпоративные платежи", "对公付款合计")
                        cents: report.corporateTotal
                        tone: page.expenseColor
                    }
                    SummaryRow {
                        objectName: "balanceRow"
                        visible: report.canSeeBalance
                        label: AppLocalizations.pick("Balance", "Итог", "结余")
                        cents: report.incomeTotal - report.expenseTotal
                        tone: VomaColors.flowBalanceColor(report.incomeTotal - report.expenseTotal, VomaColors.ink)
                    }
                }
            }
            PieCard { title: report.expenseTitle; slices: report.expenseSlices; tone: page.expenseColor }
            PieCard { title: report.incomeTitle; slices: report.incomeSlices; tone: page.incomeColor }
        }
    }

    component SummaryRow: RowLayout {
        property string label
        property real cents
        property color tone
        width: parent ? parent.width : 0
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: parent.label
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
        MoneyText {
            cents: parent.cents
            alignment: Text.AlignRight
            color: parent.tone
            font: Qt.font({ family: VomaFonts.family, pixelSize: 15, weight: Font.DemiBold })
        }
    }

    component PieCard: Rectangle {
        id: pieCard
        property string title
        property var slices: []
        property color tone
        Layout.fillWidth: true
        implicitHeight: pieColumn.implicitHeight + 24
        radius: VomaTheme.radius
        color: VomaColors.card
        Column {
            id: pieColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: pieCard.title
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Bold
                color: VomaColors.ink
            }
            Text {
                textFormat: Text.PlainText
                visible: pieCard.slices.length === 0
                width: parent.width
                height: 80
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: AppLocalizations.pick("No data yet", "Пока нет данных", "暂无数据")
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            CalloutPie {
                objectName: "calloutPie"
                visible: pieCard.slices.length > 0
                width: parent.width
                slices: pieCard.slices
                tone: pieCard.tone
            }
        }
    }

    // A pie of radius 64 from the top, clockwise, each slice labelled outside it
    // from one and a half radii along its middle: the label hangs outwards from
    // that point, so that a label beside the pie never reaches into it.
    component CalloutPie: Item {
        id: pie
        property var slices: []
        property color tone
        readonly property real radius: 64
        readonly property real total: slices.reduce((sum, s) => sum + s.cents, 0)
        function startOf(i) {
            let before = 0
            for (let k = 0; k < i; ++k) before += slices[k].cents
            return -90 + (total > 0 ? before / total * 360 : 0)
        }
        function sweepOf(i) { return total > 0 ? slices[i].cents / total * 360 : 0 }
        height: 280
        // Painted with smoothed edges whatever the graphics backend: multisampled
        // layers are not honoured everywhere, and the pie's rim showed steps.
        Canvas {
            id: slicesCanvas
            objectName: "pieSlices"
            anchors.fill: parent
            antialiasing: true
            renderTarget: Canvas.Image
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const cx = width / 2
                const cy = height / 2
                for (let i = 0; i < pie.slices.length; ++i) {
                    const start = pie.startOf(i) * Math.PI / 180
                    const end = (pie.startOf(i) + pie.sweepOf(i)) * Math.PI / 180
                    ctx.beginPath()
                    ctx.moveTo(cx, cy)
                    ctx.arc(cx, cy, pie.radius, start, end, false)
                    ctx.closePath()
                    ctx.fillStyle = VomaColors.fromArgb(pie.slices[i].color)
                    ctx.fill()
                }
            }
            Connections {
                target: pie
                function onSlicesChanged() { slicesCanvas.requestPaint() }
                function onWidthChanged() { slicesCanvas.requestPaint() }
            }
        }
        Repeater {
            model: pie.slices.length
            Column {
                objectName: "pieLabel"
                required property int index
                readonly property real middle: (pie.startOf(index) + pie.sweepOf(index) / 2) * Math.PI / 180
                width: Math.max(84, figures.implicitWidth)
                x: pie.width / 2 + 1.5 * pie.radius * Math.cos(middle) + (Math.cos(middle) - 1) * width / 2
                y: pie.height / 2 + 1.5 * pie.radius * Math.sin(middle) + (Math.sin(middle) - 1) * height / 2
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: pie.slices[index].name
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.ink
                }
                Row {
                    id: figures
                    anchors.horizontalCenter: parent.horizontalCenter
                    Text {
                        textFormat: Text.PlainText
                        text: pie.slices[index].percent + "%  "
                        font.family: VomaFonts.family
                        font.pixelSize: 11
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: pie.slices[index].amount
                        font.family: VomaFonts.family
                        font.pixelSize: 11
                        color: pie.tone
                    }
                }
            }
        }
    }

    // Choose a month of a year, or the whole year; years step without bounds.
    Popup {
        id: periodDialog
        objectName: "periodDialog"
        property int year
        property int month
        function show(year, month) {
            periodDialog.year = year
            periodDialog.month = month
            open()
        }
        function choose(month) {
            report.year = periodDialog.year
            report.month = month
            close()
        }
        parent: Overlay.overlay
        modal: true
        dim: true
        width: Math.min(360, parent ? parent.width - 32 : 360)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: 20
        background: Rectangle { color: VomaColors.card; radius: 16 }
        readonly property var monthNames: report.shortMonthNames(AppLocalizations.localeName)
        ColumnLayout {
            width: parent.width
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Choose a period", "Выбор периода", "选择时间")
                font.family: VomaFonts.family
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "yearBack"
                    text: String.fromCodePoint(0xEA60)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 22
                    color: VomaColors.ink
                    TapHandler { onTapped: periodDialog.year -= 1 }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: report.yearText(AppLocalizations.localeName, periodDialog.year)
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "yearForward"
                    text: String.fromCodePoint(0xEA61)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 22
                    color: VomaColors.ink
                    TapHandler { onTapped: periodDialog.year += 1 }
                }
            }
            MonthCell {
                objectName: "wholeYear"
                Layout.fillWidth: true
                label: AppLocalizations.pick("Whole year", "Весь год", "全年")
                selected: periodDialog.month === 0
                onTapped: periodDialog.choose(0)
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 3
                rowSpacing: 8
                columnSpacing: 8
                Repeater {
                    model: 12
                    MonthCell {
                        required property int index
                        objectName: "month_" + (index + 1)
                        Layout.fillWidth: true
                        label: periodDialog.monthNames[index] || ""
                        selected: periodDialog.month === index + 1
                        onTapped: periodDialog.choose(index + 1)
                    }
                }
            }
        }
    }

    component MonthCell: Rectangle {
        id: cell
        property string label
        property bool selected: false
        signal tapped
        implicitHeight: 40
        radius: 10
        color: selected ? VomaColors.accentFill : VomaColors.card
        border.width: 1
        border.color: selected ? VomaColors.accentInk : VomaColors.hairline
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: cell.label
            font.family: VomaFonts.family
            font.pixelSize: 14
            font.weight: cell.selected ? Font.DemiBold : Font.Normal
            color: cell.selected ? VomaColors.accentInk : VomaColors.ink
        }
        TapHandler { onTapped: cell.tapped() }
    }
}
