import QtQuick
import Voma

// An amount in a currency. Signed amounts show "+" above zero and take the
// income, expense or ink colour; animated ones count to each new amount.
Item {
    id: root
    property real cents: 0
    property string currency: "CNY"
    property int decimals: Money.currencyDecimals(currency)
    property string locale: AppLocalizations.localeName
    property bool signed: false
    property bool withCode: false
    property bool animate: false
    property int alignment: Text.AlignLeft
    property var color: undefined
    property font font: Qt.font({ family: VomaFonts.family, pixelSize: 16, weight: Font.Medium })

    readonly property color shownColor: {
        if (root.color !== undefined) return root.color
        if (!root.signed) return VomaColors.ink
        return VomaColors.flowBalanceColor(root.cents, VomaColors.ink)
    }

    function textOf(amount) {
        const prefix = root.signed && amount > 0 ? "+" : ""
        return prefix + Money.formatMoney(amount, root.locale, root.withCode, root.currency, root.decimals)
    }

    implicitWidth: Math.max(target.implicitWidth, start.implicitWidth, shown.implicitWidth)
    implicitHeight: shown.implicitHeight

    MoneyCounter {
        id: counter
        onRestart: {
            count.stop()
            counter.progress = 0
            if (VomaTheme.reducedMotion) {
                counter.progress = 1
                counter.finished()
            } else {
                count.start()
            }
        }
    }
    NumberAnimation {
        id: count
        target: counter
        property: "progress"
        from: 0
        to: 1
        duration: 720
        easing.type: Easing.OutCubic
        onFinished: counter.finished()
    }
    Binding {
        target: counter
        property: "target"
        value: root.cents
        when: root.animate
    }

    // The target and the starting amount keep the width, so nothing around moves
    // while the figures count.
    Text {
        id: target
        visible: root.animate
        opacity: 0
        width: parent.width
        horizontalAlignment: root.alignment
        textFormat: Text.PlainText
        font: root.font
        text: root.textOf(counter.target)
    }
    Text {
        id: start
        visible: root.animate
        opacity: 0
        width: parent.width
        horizontalAlignment: root.alignment
        textFormat: Text.PlainText
        font: root.font
        text: root.textOf(counter.from)
    }
    Text {
        id: shown
        width: parent.width
        horizontalAlignment: root.alignment
        textFormat: Text.PlainText
        font: root.font
        color: root.shownColor
        text: root.textOf(root.animate ? counter.shown : root.cents)
    }
}
