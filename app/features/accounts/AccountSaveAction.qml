import QtQuick
import Voma

// The text action at the end of an account form's top bar.
Text {
    id: action
    signal tapped
    height: 40
    leftPadding: 8
    rightPadding: 8
    verticalAlignment: Text.AlignVCenter
    text: AppLocalizations.pick("Save", "Готово", "完成")
    textFormat: Text.PlainText
    font.family: VomaFonts.family
    font.pixelSize: 15
    font.weight: Font.DemiBold
    color: "#9A6528"
    TapHandler { onTapped: action.tapped() }
}
