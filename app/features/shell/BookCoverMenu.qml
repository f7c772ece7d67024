import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// A book's cover menu: choose a photo (picked, then cropped on a full page and
// stored), or remove the cover when it has one. Every step ends quietly when the
// page that asked is gone or the user stepped back.
Popup {
    id: menu
    objectName: "bookCoverMenu"
    property string bookId
    property string coverPath
    // The page the menu belongs to: the crop page is pushed on its page stack.
    property Item host: null

    parent: Overlay.overlay
    modal: true
    padding: 0
    width: Math.min(parent ? parent.width : 0, 560)
    x: ((parent ? parent.width : 0) - width) / 2
    y: (parent ? parent.height : 0) - height
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    BookShelf { id: shelf }

    function pickPhoto() {
        close()
        FileDialogGuard.open(picker)
    }
    function crop(path) {
        const stack = host ? PageNav.navigatorOf(host) : null
        if (!stack) return
        stack.pushPage(cropComponent, { sourcePath: path }).then(cropped => {
            if (cropped && menu.host) shelf.storeCover(menu.bookId, cropped)
        })
    }

    FileDialog {
        id: picker
        title: AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"]
        onAccepted: menu.crop(FrameKit.localPath(selectedFile))
    }
    Component {
        id: cropComponent
        BookCoverCropPage {
            id: cropPage
            onBackRequested: PageNav.closePage(cropPage)
            onFinished: path => PageNav.closePage(cropPage, path)
        }
    }

    background: Rectangle { color: VomaColors.card; radius: 20 }
    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            // The drag handle.
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 6
            width: 36
            height: 4
            radius: 2
            color: VomaColors.hairline
        }
        Repeater {
            model: menu.coverPath !== "" ? ["pick", "clear"] : ["pick"]
            ItemDelegate {
                required property string modelData
                objectName: "coverMenu-" + modelData
                Layout.fillWidth: true
                Layout.bottomMargin: modelData === "clear" || menu.coverPath === "" ? 16 : 0
                text: modelData === "pick" ? AppLocalizations.pick("Choose from photos", "Выбрать из фото", "从相册选择")
                                           : AppLocalizations.pick("Remove photo", "Убрать фото", "移除图片")
                font.family: VomaFonts.family
                font.pixelSize: 16
                onClicked: {
                    if (modelData === "pick") menu.pickPhoto()
                    else { menu.close(); shelf.clearCover(menu.bookId) }
                }
            }
        }
    }
}
