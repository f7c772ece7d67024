// A presentation, one slide below the other.
window.viewerBridge.requestBytes(function (bytes) {
  var container = document.getElementById('doc');
  return window.pptxToHtml(bytes.buffer, { width: 960, height: 540, scaleToFit: true, letterbox: true }).then(function (slides) {
    var outline = [];
    slides.forEach(function (html, index) {
      var slide = document.createElement('section');
      slide.className = 'slide';
      slide.innerHTML = html;
      container.appendChild(slide);
      var text = window.viewerBridge.text(slide);
      outline.push(text ? text.slice(0, 80) : String(index + 1));
    });
    window.viewerBridge.rendered(container.querySelectorAll('section.slide'), outline);
  });
});
