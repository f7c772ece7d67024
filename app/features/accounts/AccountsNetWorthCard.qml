import QtQuick
import QtQuick.Layouts
import Voma

// The member's net worth in the base currency; a tap opens the breakdown by
// account type, with each currency's sum under a type that holds several.
Rectangle {
    id: card
    property var figures: ({})
    property string baseCurrency: "CNY"
    property color cardColor: VomaColors.card
    property bool expanded: false
    readonly property var totals: figures.totals || []
    readonly property string locale: AppLocalizations.localeName
    height: header.height + breakdown.height
    radius: VomaTheme.radius
    color: cardColor
    clip: true

    Item {
        id: header
        width: parent.width
        height: headColumn.implicitHeight + 28
        Column {
            id: headColumn
            x: 16
            y: 14
            width: parent.width - 64
            spacing: 4
            Text {
                text: AppLocalizations.pick("Visible net worth", "Видимый капитал", "净资产")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Medium
                color: VomaColors.ink
            }
            Row {
                objectName: "netWorthAmount"
                spacing: 4
                Text {
                    visible: card.figures.approximate === true
                    anchors.baseline: headline.baseline
                    text: "≈"
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.accentInk
                }
                Text {
                    anchors.baseline: headline.baseline
                    rightPadding: 2
                    text: card.baseCurrency
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.accentInk
                }
                Text {
                    id: headline
                    objectName: "netWorthFigure"
                    text: Money.formatPlainMoney(card.figures.cents || 0, card.locale, Money.currencyDecimals(card.baseCurrency))
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    color: VomaColors.accentInk
                }
            }
        }
        Text {
            visible: card.totals.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEA5F)
            textFormat: Text.PlainText
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 20
            color: VomaColors.inkMuted
            rotation: card.expanded ? 180 : 0
            Behavior on rotation {
                enabled: !VomaTheme.reducedMotion
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }
        }
        TapHandler {
            enabled: card.totals.length > 0
            onTapped: card.expanded = !card.expanded
        }
    }
    Item {
        id: breakdown
        objectName: "netWorthBreakdown"
        y: header.height
        width: parent.width
        height: card.expanded && card.totals.length > 0 ? tiles.implicitHeight + 8 : 0
        Behavior on height {
            enabled: !VomaTheme.reducedMotion
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
        Column {
            id: tiles
            width: parent.width
            Repeater {
                model: card.totals
                Column {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "typeTotal_" + index
                    width: tiles.width
                    Rectangle {
                        x: 16
                        width: parent.width - 32
                        height: tile.index === 0 ? 1.5 : 0.5
                        color: VomaColors.hairline
                        opacity: tile.index === 0 ? 1 : 0.5
                    }
                    RowLayout {
                        x: 16
                        width: parent.width - 32
                        height: 44
                        spacing: 12
                        Text {
                            Layout.fillWidth: true
                            text: tile.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: VomaFonts.family
                            font.pixelSize: 14
                            color: VomaColors.inkMuted
                        }
                        BreakdownAmount {
                            visible: tile.modelData.hasAmount
                            cents: tile.modelData.cents
                            decimals: tile.modelData.decimals
                            code: tile.modelData.code
                            approximate: tile.modelData.approximate
                        }
                    }
                    Repeater {
                        model: tile.modelData.lines
                        Item {
                            required property var modelData
                            width: tile.width
                            height: 26
                            BreakdownAmount {
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                cents: parent.modelData.cents
                                decimals: parent.modelData.decimals
                                code: parent.modelData.code
                                approximate: false
                            }
                        }
                    }
                }
            }
        }
    }

    component BreakdownAmount: Row {
        id: amount
        property real cents
        property int decimals: 2
        property string code
        property bool approximate
        spacing: 4
        Text {
            visible: amount.approximate
            anchors.baseline: figure.baseline
            text: "≈"
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 11
            color: VomaColors.inkMuted
        }
        Text {
            visible: amount.code.length > 0
            anchors.baseline: figure.baseline
            text: amount.code
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 11
            color: VomaColors.inkMuted
        }
        Text {
            id: figure
            objectName: "breakdownFigure"
            text: Money.formatPlainMoney(amount.cents, card.locale, amount.decimals)
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: VomaColors.ink
        }
    }
}
