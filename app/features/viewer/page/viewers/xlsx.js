// Spreadsheets and CSV as HTML tables: CSV parsed here, xlsx workbooks read
// from their XML parts through the zip reader; legacy workbooks arrive as
// tables already in the page. Large sheets show their first rows.
(function () {
  'use strict';
  var MAX_ROWS = 2000;
  var MAX_COLUMNS = 200;

  function parseCsv(text) {
    var rows = [];
    var row = [];
    var field = '';
    var quoted = false;
    var separator = (text.split('\n', 1)[0].split(';').length > text.split('\n', 1)[0].split(',').length) ? ';' : ',';
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
        else if (c === '"') quoted = false;
        else field += c;
      } else if (c === '"') quoted = true;
      else if (c === separator) { row.push(field); field = ''; }
      else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        row.push(field); rows.push(row); row = []; field = '';
      } else field += c;
    }
    if (field !== '' || row.length) { row.push(field); rows.push(row); }
    return rows;
  }

  function columnIndex(reference) {
    var letters = /^[A-Z]+/.exec(reference || '');
    if (!letters) return -1;
    var index = 0;
    for (var i = 0; i < letters[0].length; i++) index = index * 26 + (letters[0].charCodeAt(i) - 64);
    return index - 1;
  }

  function xml(text) { return new DOMParser().parseFromString(text, 'application/xml'); }
  function byTag(node, name) { return node.getElementsByTagNameNS('*', name); }

  function sharedStrings(doc) {
    if (!doc) return [];
    return Array.prototype.map.call(byTag(doc, 'si'), function (si) {
      return Array.prototype.map.call(byTag(si, 't'), function (t) { return t.textContent; }).join('');
    });
  }

  function sheetRows(doc, strings) {
    var rows = [];
    var rowNodes = byTag(doc, 'row');
    for (var r = 0; r < rowNodes.length && rows.length <= MAX_ROWS; r++) {
      var row = [];
      var cells = byTag(rowNodes[r], 'c');
      for (var c = 0; c < cells.length; c++) {
        var cell = cells[c];
        var at = columnIndex(cell.getAttribute('r'));
        if (at < 0) at = row.length;
        if (at >= MAX_COLUMNS) continue;
        var type = cell.getAttribute('t');
        var value = byTag(cell, 'v')[0];
        var text = value ? value.textContent : '';
        if (type === 's') text = strings[parseInt(text, 10)] || '';
        else if (type === 'inlineStr') text = Array.prototype.map.call(byTag(cell, 't'), function (t) { return t.textContent; }).join('');
        else if (type === 'b') text = text === '1' ? 'TRUE' : 'FALSE';
        while (row.length < at) row.push('');
        row[at] = text;
      }
      rows.push(row);
    }
    return rows;
  }

  function resolveTarget(target) {
    if (target.charAt(0) === '/') return target.slice(1);
    return 'xl/' + target.replace(/^\.\//, '');
  }

  function readWorkbook(bytes) {
    return window.JSZip.loadAsync(bytes).then(function (zip) {
      function part(name) { var f = zip.file(name); return f ? f.async('string').then(xml) : Promise.resolve(null); }
      return Promise.all([part('xl/workbook.xml'), part('xl/_rels/workbook.xml.rels'), part('xl/sharedStrings.xml')])
        .then(function (parts) {
          if (!parts[0]) throw new Error('not a workbook');
          var targets = {};
          if (parts[1]) Array.prototype.forEach.call(byTag(parts[1], 'Relationship'), function (rel) {
            targets[rel.getAttribute('Id')] = rel.getAttribute('Target');
          });
          var strings = sharedStrings(parts[2]);
          var sheets = Array.prototype.map.call(byTag(parts[0], 'sheet'), function (sheet) {
            var id = sheet.getAttributeNS('http://schemas.openxmlformats.org/officeDocument/2006/relationships', 'id');
            return { name: sheet.getAttribute('name'), path: targets[id] ? resolveTarget(targets[id]) : null };
          });
          return Promise.all(sheets.map(function (sheet) {
            return (sheet.path ? part(sheet.path) : Promise.resolve(null)).then(function (doc) {
              return { name: sheet.name, rows: doc ? sheetRows(doc, strings) : [] };
            });
          }));
        });
    });
  }

  function table(rows) {
    var element = document.createElement('table');
    var width = rows.reduce(function (most, row) { return Math.max(most, row.length); }, 0);
    rows.slice(0, MAX_ROWS).forEach(function (row, r) {
      var tr = element.insertRow();
      var head = document.createElement('th');
      head.textContent = String(r + 1);
      tr.appendChild(head);
      for (var c = 0; c < width; c++) tr.insertCell().textContent = row[c] === undefined ? '' : row[c];
    });
    return element;
  }

  function show(sheets) {
    var container = document.getElementById('doc');
    var truncated = false;
    sheets.forEach(function (sheet) {
      var section = document.createElement('section');
      section.className = 'sheet';
      var title = document.createElement('h2');
      title.textContent = sheet.name;
      section.appendChild(title);
      section.appendChild(table(sheet.rows));
      if (sheet.rows.length > MAX_ROWS) truncated = true;
      container.appendChild(section);
    });
    report(container, truncated);
  }

  function report(container, truncated) {
    var sections = container.querySelectorAll('section.sheet');
    var names = Array.prototype.map.call(sections, function (s) { return window.viewerBridge.text(s.querySelector('h2')); });
    window.viewerBridge.rendered(sections, names, truncated);
  }

  document.addEventListener('DOMContentLoaded', function () {
    var container = document.getElementById('doc');
    if (container.querySelector('section.sheet')) {
      report(container, container.querySelector('section.truncated') !== null);
      return;
    }
    window.viewerBridge.requestBytes(function (bytes) {
      if (bytes[0] === 0x50 && bytes[1] === 0x4b) return readWorkbook(bytes).then(show);
      if (bytes[0] === 0xd0 && bytes[1] === 0xcf) {
        window.viewerBridge.fail('unreadable_workbook', 'The workbook could not be read');
        return;
      }
      var text = new TextDecoder('utf-8').decode(bytes).replace(/^\ufeff/, '');
      show([{ name: 'CSV', rows: parseCsv(text) }]);
    });
  });
})();
