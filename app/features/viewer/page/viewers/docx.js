// A Word document, laid out in pages by the docx engine.
window.viewerBridge.requestBytes(function (bytes) {
  var container = document.getElementById('doc');
  var options = { inWrapper: true, ignoreLastRenderedPageBreak: false, useBase64URL: true, renderHeaders: true,
                  renderFooters: true, experimental: false, breakPages: true };
  return window.docx.renderAsync(bytes, container, null, options).then(function () {
    var pages = container.querySelectorAll('section.docx');
    var headings = container.querySelectorAll('[class*="heading"], h1, h2, h3');
    var outline = [];
    for (var i = 0; i < headings.length && outline.length < 200; i++) {
      var text = window.viewerBridge.text(headings[i]);
      if (text) outline.push(text);
    }
    window.viewerBridge.rendered(pages, outline);
  });
});
