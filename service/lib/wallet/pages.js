'use strict';
// The service's own web pages of the coin purchase: the card page whose
// script turns a card into a token, the checkout page and the boleto PDF.

// The card page. `mode` comes from the test setting `cardPage`:
//   ok (default), null (the function answers null), text (not JSON),
//   array (a JSON list), hang (never answers), none (no function at all),
//   away (each call first sends the page to an http address), moved (each
//   call moves the page's address to another path by history).
function cardPage(mode) {
  const token = `const r = await fetch('/public/pay/token', { method: 'POST', headers: { 'content-type': 'application/json' }, body: data });
      return await r.text();`;
  const body = {
    ok: token,
    away: `location.href = 'http://' + location.hostname + ':' + location.port + '/public/pay/card.html';
      ${token}`,
    moved: `history.replaceState(null, '', '/public/pay/moved.html');
      ${token}`,
    null: 'return null;',
    text: "return 'not json';",
    array: "return '[1,2]';",
    hang: 'return await new Promise(() => {});',
  }[mode] || null;
  const script =
    mode === 'none'
      ? ''
      : `<script>
    // The app hands the card as one JSON text; the answer is a JSON text too.
    window.tamvoCardToken = async function (data) {
      ${body || 'return null;'}
    };
    console.log('card page ready');
  </script>`;
  return `<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>Tamvo · cartão</title></head>
<body><p>Pagamento seguro Tamvo</p>${script}</body></html>`;
}

function checkoutPage(purchase) {
  const price = (purchase.priceCentavos / 100).toFixed(2).replace('.', ',');
  return `<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8"><title>Tamvo · pagamento</title></head>
<body>
  <h1>${Number(purchase.coins) || 0} moedas</h1>
  <p>R$ ${price}</p>
  <button id="pay" onclick="fetch(location.pathname + '/pay', { method: 'POST' }).then(() => { document.body.textContent = 'Pago!'; })">Pagar com Google Pay ou Apple Pay</button>
</body></html>`;
}

// A one-page PDF that states the boleto's line.
function boletoPdf(purchase) {
  const text = `Boleto Tamvo ${purchase.barcode || ''}`.replace(/[()\\]/g, '');
  const stream = `BT /F1 12 Tf 40 780 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((o, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

module.exports = { cardPage, checkoutPage, boletoPdf };
