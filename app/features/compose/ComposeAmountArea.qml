import QtQuick
import QtQuick.Layouts
import Voma

// The top of the entry sheet: one figure, or the two legs of a transfer between
// currencies with their rate readouts; the fee boxes of a new transfer with what
// actually leaves and arrives; the attachment button on the right. Every value
// and every decision comes from the sheet.
Item {
    id: area
    property ComposeSheet sheet
    property bool wide: true
    property bool padOpen: true
    property color amountColor: VomaColors.ink
    property int fileCount: 0
    signal attachTapped
    signal focused

    // The readout being typed into, for the page's press-outside test.
    function entryItem() {
        if (sheet.rateSide === 0)
            return fromLeg.rateItem;
        if (sheet.rateSide === 1)
            return toLeg.rateItem;
        if (sheet.feePctSide === 0)
            return area.outBox ? area.outBox.pctItem : null;
        if (sheet.feePctSide === 1)
            return area.inBox ? area.inBox.pctItem : null;
        return null;
    }
    property var outBox: sheet.cross ? fromLeg.feeBox : single.outBox
    property var inBox: sheet.cross ? toLeg.feeBox : single.inBox

    readonly property bool typingEntry: sheet.rateSide >= 0 || sheet.feePctSide >= 0
    implicitHeight: column.implicitHeight + 20

    PasteMenu {
        id: pasteMenu
    }
    function askPaste(at, run) {
        pasteMenu.show(at, run);
    }
    function focusSide(side) {
        sheet.focusAmount(side);
        area.focused();
    }

    component Rule: Rectangle {
        property bool lit: true
        height: 1.2
        color: lit ? area.amountColor : VomaColors.hairline
    }
    component ActualLine: Row {
        id: actual
        property string label
        property string amount
        visible: amount.length > 0
        spacing: 4
        Text {
            text: actual.label
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
        Text {
            objectName: "actualAmount"
            width: Math.min(implicitWidth, Math.max(0, actual.width - x))
            text: actual.amount
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: area.amountColor
        }
    }
    component FeeBox: Column {
        id: box
        property int feeSide: 0          // 0 outgoing, 1 incoming
        property string label
        property string amount
        property string pctText
        readonly property int amountSide: feeSide === 0 ? 2 : 3
        readonly property bool typingPct: area.sheet.feePctSide === feeSide
        readonly property bool active: !area.typingEntry && area.sheet.side === amountSide && area.padOpen
        property alias pctItem: pctPress
        width: 88
        spacing: 2
        Text {
            objectName: "feePct" + box.feeSide
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: box.pctText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 13
            font.weight: box.typingPct ? Font.Bold : Font.Normal
            font.underline: box.typingPct
            color: box.typingPct || box.pctText !== "0%" ? VomaColors.gold : VomaColors.inkMuted
            AmountPress {
                id: pctPress
                anchors.fill: parent
                onTapped: area.sheet.focusFeePct(box.feeSide)
                onPasteAsked: at => area.askPaste(at, () => area.sheet.pasteFeePct(box.feeSide))
            }
        }
        Item {
            width: parent.width
            implicitHeight: pressed1.implicitHeight
            Column {
                id: pressed1
                width: parent.width
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: box.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 11
                    font.weight: box.active || box.typingPct ? Font.DemiBold : Font.Normal
                    color: box.active || box.typingPct ? VomaColors.ink : VomaColors.inkMuted
                }
                Text {
                    objectName: "feeAmount" + box.feeSide
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: box.amount
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    font.family: VomaFonts.family
                    font.pixelSize: 16
                    font.weight: box.active ? Font.Bold : Font.Normal
                    color: box.active ? area.amountColor : VomaColors.ink
                }
                Text {
                    visible: box.active && area.wide && area.sheet.formula.length > 0
                    width: parent.width
                    topPadding: 4
                    horizontalAlignment: Text.AlignRight
                    text: area.sheet.formula
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: VomaColors.inkMuted
                }
            }
            AmountPress {
                anchors.fill: parent
                onTapped: area.focusSide(box.amountSide)
                onPasteAsked: at => area.askPaste(at, () => area.sheet.paste(box.amountSide))
            }
        }
    }

    // One leg of a transfer between currencies.
    component Leg: Column {
        id: leg
        property int legSide: 0        // 0 from, 1 to
        property string currencyLabel
        property string amount
        property string rateText
        property string formula
        property string actualLabel
        property string actualAmount
        readonly property bool active: !area.typingEntry && area.sheet.side === legSide
        readonly property bool dim: area.wide && area.padOpen && !active
        readonly property int feeSide: legSide === 0 ? 0 : 1
        property alias rateItem: ratePress
        property alias feeBox: legFee
        width: parent.width
        spacing: 6
        Row {
            spacing: 8
            width: parent.width
            Text {
                text: leg.currencyLabel
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                font.weight: leg.active && area.wide && area.padOpen ? Font.DemiBold : Font.Normal
                color: leg.active && area.wide && area.padOpen ? VomaColors.ink : VomaColors.inkMuted
                AmountPress {
                    anchors.fill: parent
                    onTapped: area.focusSide(leg.legSide)
                    onPasteAsked: at => area.askPaste(at, () => area.sheet.paste(leg.legSide))
                }
            }
            Text {
                objectName: "rate" + leg.legSide
                visible: leg.rateText.length > 0
                width: Math.min(implicitWidth, parent.width - x)
                text: leg.rateText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 13
                font.weight: area.sheet.rateSide === leg.legSide ? Font.Bold : Font.Normal
                font.underline: area.sheet.rateSide === leg.legSide
                color: VomaColors.gold
                AmountPress {
                    id: ratePress
                    anchors.fill: parent
                    onTapped: area.sheet.focusRate(leg.legSide)
                    onPasteAsked: at => area.askPaste(at, () => area.sheet.pasteRate(leg.legSide))
                }
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8
            Item {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                implicitHeight: pressed2.implicitHeight
                Column {
                    id: pressed2
                    width: parent.width
                    Text {
                        objectName: "legAmount" + leg.legSide
                        width: parent.width
                        text: leg.amount
                        textFormat: Text.PlainText
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 14
                        font.family: VomaFonts.family
                        font.pixelSize: 28
                        font.weight: area.padOpen && !leg.active ? Font.Normal : Font.Bold
                        color: leg.dim ? VomaColors.inkMuted : area.amountColor
                    }
                    Text {
                        visible: leg.active && area.wide && leg.formula.length > 0
                        width: parent.width
                        topPadding: 6
                        text: leg.formula
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: VomaColors.inkMuted
                    }
                }
                AmountPress {
                    anchors.fill: parent
                    onTapped: area.focusSide(leg.legSide)
                    onPasteAsked: at => area.askPaste(at, () => area.sheet.paste(leg.legSide))
                }
            }
            FeeBox {
                id: legFee
                visible: area.sheet.showFees
                Layout.alignment: Qt.AlignBottom
                feeSide: leg.feeSide
                label: leg.legSide === 0 ? AppLocalizations.pick("Outgoing fee", "Комиссия списания", "转出手续费") : AppLocalizations.pick("Incoming fee", "Комиссия зачисления", "转入手续费")
                amount: leg.legSide === 0 ? area.sheet.feeOutText : area.sheet.feeInText
                pctText: leg.legSide === 0 ? area.sheet.feeOutPctText : area.sheet.feeInPctText
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8
            Rule {
                Layout.fillWidth: true
                lit: !area.padOpen || leg.active
            }
            Rule {
                visible: area.sheet.showFees
                Layout.preferredWidth: 88
                lit: !area.padOpen || area.sheet.side === leg.feeSide + 2 || area.sheet.feePctSide === leg.feeSide
            }
        }
        ActualLine {
            label: leg.actualLabel
            amount: leg.actualAmount
            width: parent.width
        }
    }

    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 96
        spacing: 0

        // One figure: the entry's amount.
        Column {
            id: single
            visible: !area.sheet.cross
            width: parent.width
            property alias outBox: outFee
            property alias inBox: inFee
            readonly property bool lit: !area.sheet.showFees || !area.padOpen || (area.sheet.side === 0 && area.sheet.feePctSide < 0)
            RowLayout {
                width: parent.width
                spacing: 8
                Item {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    implicitHeight: pressed3.implicitHeight
                    Column {
                        id: pressed3
                        width: parent.width
                        Text {
                            objectName: "composeAmount"
                            width: parent.width
                            text: area.sheet.amountText
                            textFormat: Text.PlainText
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 18
                            font.family: VomaFonts.family
                            font.pixelSize: 40
                            font.weight: Font.Bold
                            color: area.amountColor
                        }
                        Text {
                            objectName: "composeFormula"
                            visible: area.wide && text.length > 0 && area.sheet.side === 0
                            width: parent.width
                            topPadding: 6
                            text: area.sheet.formula
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: VomaColors.inkMuted
                        }
                    }
                    AmountPress {
                        anchors.fill: parent
                        onTapped: area.focusSide(0)
                        onPasteAsked: at => area.askPaste(at, () => area.sheet.paste(0))
                    }
                }
                Column {
                    visible: area.sheet.showFees
                    Layout.alignment: Qt.AlignBottom
                    spacing: 8
                    FeeBox {
                        id: outFee
                        feeSide: 0
                        label: AppLocalizations.pick("Outgoing fee", "Комиссия списания", "转出手续费")
                        amount: area.sheet.feeOutText
                        pctText: area.sheet.feeOutPctText
                    }
                    FeeBox {
                        id: inFee
                        feeSide: 1
                        label: AppLocalizations.pick("Incoming fee", "Комиссия зачисления", "转入手续费")
                        amount: area.sheet.feeInText
                        pctText: area.sheet.feeInPctText
                    }
                }
            }
            Item {
                width: 1
                height: 12
            }
            RowLayout {
                width: parent.width
                spacing: 8
                Rule {
                    Layout.fillWidth: true
                    lit: single.lit
                }
                Rule {
                    visible: area.sheet.showFees
                    Layout.preferredWidth: 88
                    lit: !area.padOpen || area.sheet.side >= 2 || area.sheet.feePctSide >= 0
                }
            }
            Item {
                width: 1
                height: 8
                visible: actualOut.visible || actualIn.visible
            }
            ActualLine {
                id: actualOut
                width: parent.width
                label: AppLocalizations.pick("Actual out", "Списано", "实际转出")
                amount: area.sheet.actualOutText
            }
            ActualLine {
                id: actualIn
                width: parent.width
                label: AppLocalizations.pick("Actual in", "Зачислено", "实际转入")
                amount: area.sheet.actualInText
            }
        }

        // Two legs of a transfer between currencies.
        Leg {
            id: fromLeg
            visible: area.sheet.cross
            legSide: 0
            currencyLabel: area.sheet.fromCurrencyLabel
            amount: area.sheet.amountText
            rateText: area.sheet.fromRateText
            formula: area.sheet.formula
            actualLabel: AppLocalizations.pick("Actual out", "Списано", "实际转出")
            actualAmount: area.sheet.actualOutText
        }
        Text {
            textFormat: Text.PlainText
            objectName: "legSwitch"
            visible: area.sheet.cross
            topPadding: 8
            bottomPadding: 8
            text: String.fromCodePoint(0xEA1A)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 16
            color: VomaColors.inkMuted
            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                onClicked: area.focusSide(1)
            }
        }
        Leg {
            id: toLeg
            visible: area.sheet.cross
            legSide: 1
            currencyLabel: area.sheet.toCurrencyLabel
            amount: area.sheet.toAmountText
            rateText: area.sheet.toRateText
            formula: area.sheet.formula
            actualLabel: AppLocalizations.pick("Actual in", "Зачислено", "实际转入")
            actualAmount: area.sheet.actualInText
        }
    }

    // Attachments: the mark with the count, above its label.
    Rectangle {
        id: attach
        objectName: "composeAttach"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: column.verticalCenter
        width: 52
        height: 52
        radius: 12
        color: VomaColors.accentFill
        Column {
            anchors.centerIn: parent
            spacing: 0
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: area.fileCount > 0 ? String(area.fileCount) : String.fromCodePoint(0xEB02)
                font.family: area.fileCount > 0 ? VomaFonts.family : VomaFonts.outlineIcons
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppLocalizations.pick("Attachments", "Вложения", "附件")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 10
                color: VomaColors.inkMuted
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: area.attachTapped()
        }
    }
}
