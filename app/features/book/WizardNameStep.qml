import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// Step 1: the cover letter, the name (with the duplicate-name error) and the base currency.
Column {
    id: body
    property var wizard
    property Item host
    spacing: 16
    function settle() { body.wizard.settleName() }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        BookCover {
            anchors.horizontalCenter: parent.horizontalCenter
            coverWidth: 88
            objectName: "wizardCover"
            bookName: body.wizard ? body.wizard.name : ""
            coverPath: body.wizard ? body.wizard.coverPath : ""
            badge: true
            tappable: true
            onTapped: FileDialogGuard.open(picker)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: AppLocalizations.pick("Ledger cover", "Обложка", "账本封面")
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.inkMuted
        }
    }
    VomaTextField {
        id: field
        objectName: "wizardName"
        width: parent.width
        label: AppLocalizations.pick("Ledger name", "Название книги", "账本名称")
        error: body.wizard && body.wizard.nameTaken
        EnterKey.type: Qt.EnterKeyNext
        text: body.wizard ? body.wizard.name : ""
        onTextEdited: body.wizard.typeName(text)
        onAccepted: { body.settle(); body.wizard.nextFrom(1) }
        onActiveFocusChanged: if (!activeFocus && body.wizard) body.settle()
    }
    Text {
        objectName: "wizardNameTaken"
        width: parent.width
        visible: body.wizard && body.wizard.nameTaken
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("This device already has a ledger with this name",
                                    "На устройстве уже есть книга с таким названием", "已有同名账本")
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.error
    }
    Rectangle {
        objectName: "wizardCurrency"
        width: parent.width
        implicitHeight: 56
        radius: 20
        color: VomaColors.card
        border.width: 1
        border.color: VomaColors.hairline
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 8
            Text {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Base currency", "Базовая валюта", "本位币")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            Text {
                objectName: "wizardCurrencyLabel"
                Layout.maximumWidth: 180
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: body.wizard ? body.wizard.baseCurrencyLabel : ""
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            VomaListChevron {}
        }
        TapHandler { onTapped: body.host.openCurrencyPicker() }
    }
    // The cover: a photo picked, then cropped on a page of its own; cancelling either changes nothing.
    FileDialog {
        id: picker
        title: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: {
            const stack = PageNav.navigatorOf(body)
            if (!stack) return
            stack.pushPage(cropComponent, { sourcePath: FrameKit.localPath(selectedFile) }).then(cropped => {
                if (cropped && body.wizard) body.wizard.coverPath = cropped
            })
        }
    }
    Component {
        id: cropComponent
        BookCoverCropPage {
            id: cropPage
            onBackRequested: PageNav.closePage(cropPage)
            onFinished: path => PageNav.closePage(cropPage, path)
        }
    }
}
