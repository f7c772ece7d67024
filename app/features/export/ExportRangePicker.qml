import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// A range of whole days on a month grid: the first tap picks the first day, the
// second the last (tapping an earlier day starts again there). Days from
// 1 January 2000 up to 1 January 2100 can be picked.
Dialog {
    id: picker
    property date first: new Date()
    property date last: new Date()
    property bool pickingLast: false
    property int shownYear: first.getFullYear()
    property int shownMonth: first.getMonth()
    signal picked(date first, date last)

    function openWith(from, to) {
        first = new Date(from.getFullYear(), from.getMonth(), from.getDate())
        last = new Date(to.getFullYear(), to.getMonth(), to.getDate())
        shownYear = last.getFullYear()
        shownMonth = last.getMonth()
        pickingLast = false
        open()
    }
    function shiftMonth(by) {
        const at = new Date(shownYear, shownMonth + by, 1)
        if (at.getFullYear() < 2000 || at.getFullYear() > 2099) return
        shownYear = at.getFullYear()
        shownMonth = at.getMonth()
    }
    function tap(day) {
        if (day.getFullYear() < 2000 || day.getFullYear() > 2099) return
        if (!pickingLast || day < first) {
            first = day
            last = day
            pickingLast = true
        } else {
            last = day
            pickingLast = false
        }
    }
    function dayText(day) { return day.toLocaleDateString(Qt.locale(AppLocalizations.localeName), Locale.ShortFormat) }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(380, (parent ? parent.width : 380) - 32)
    padding: 16
    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        topPadding: 20
        text: AppLocalizations.pick("Date range", "Период", "日期范围")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    contentItem: ColumnLayout {
        spacing: 4
        Text {
            objectName: "rangePickerValue"
            Layout.fillWidth: true
            text: picker.dayText(picker.first) + " - " + picker.dayText(picker.last)
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: Qt.locale(AppLocalizations.localeName).standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            Repeater {
                model: [{ glyph: 0xEA60, by: -1, name: "rangePickerPrevious" }, { glyph: 0xEA61, by: 1, name: "rangePickerNext" }]
                Text {
                    required property var modelData
                    objectName: modelData.name
                    textFormat: Text.PlainText
                    text: String.fromCodePoint(modelData.glyph)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.inkMuted
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: picker.shiftMonth(parent.modelData.by) }
                }
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale(AppLocalizations.localeName)
            delegate: Text {
                required property string shortName
                textFormat: Text.PlainText
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }
        MonthGrid {
            id: grid
            objectName: "rangeGrid"
            Layout.fillWidth: true
            Layout.preferredHeight: 6 * 36
            month: picker.shownMonth
            year: picker.shownYear
            locale: Qt.locale(AppLocalizations.localeName)
            // The grid hands a day over as the start of its day in UTC, which west of
            // UTC is the evening before in local time: read the day in UTC.
            onClicked: date => picker.tap(new Date(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate()))
            delegate: Item {
                id: cell
                required property var model
                readonly property date day: new Date(model.year, model.month, model.day)
                objectName: model.month === grid.month ? "rangeDay_" + model.day : ""
                readonly property bool edge: day.getTime() === picker.first.getTime() || day.getTime() === picker.last.getTime()
                readonly property bool inside: day > picker.first && day < picker.last
                implicitHeight: 34
                implicitWidth: 34
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    visible: cell.inside
                    color: Qt.rgba(0.78, 0.57, 0.29, 0.22)
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: cell.edge ? "#C8924A" : "transparent"
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: cell.model.day
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    // Days of the months around stay readable: they can be picked too.
                    color: cell.edge ? VomaColors.onGold : cell.model.month === grid.month ? VomaColors.ink
                                                                                          : VomaColors.inkMuted
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            QuietButton {
                objectName: "rangePickerCancel"
                text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                onClicked: picker.close()
            }
            TreasureButton {
                objectName: "rangePickerSave"
                text: AppLocalizations.pick("Save", "Сохранить", "保存")
                onClicked: {
                    picker.close()
                    picker.picked(picker.first, picker.last)
                }
            }
        }
    }
}
