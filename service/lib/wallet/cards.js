'use strict';
// Card checks of the card page's token request, with the page's error codes.

const digits = (s) => String(s || '').replace(/\D/g, '');

function luhn(number) {
  let sum = 0;
  for (let i = 0; i < number.length; i++) {
    let d = Number(number[number.length - 1 - i]);
    if (i % 2 === 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  return sum % 10 === 0;
}

function brandOf(number) {
  if (/^(636368|438935|504175|451416|636297|5067|4576|4011)/.test(number)) return 'elo';
  if (/^(606282|3841)/.test(number)) return 'hipercard';
  if (/^3[47]/.test(number)) return 'amex';
  if (/^4/.test(number)) return 'visa';
  if (/^(5[1-5]|2[2-7])/.test(number)) return 'mastercard';
  return null;
}

// The token reply for a request, or an error code.
function tokenReply(data, settings) {
  if (!data || typeof data !== 'object' || Array.isArray(data)) return { ok: false, error: 'token' };
  if (settings.cardTokenRefused) return { ok: false, error: 'unauthorized_request' };
  const number = digits(data.number);
  if (number.length < 13 || number.length > 19 || !luhn(number)) return { ok: false, error: 'invalid_card_number' };
  const brand = brandOf(number);
  if (!brand) return { ok: false, error: 'invalid_brand' };
  if (!/^\d{3,4}$/.test(String(data.cvv || ''))) return { ok: false, error: 'invalid_security_code' };
  if (!/^(0[1-9]|1[0-2])$/.test(String(data.month || '')) || !/^20\d\d$/.test(String(data.year || ''))) {
    return { ok: false, error: 'invalid_expiration' };
  }
  return { ok: true, brand, last4: number.slice(-4) };
}

module.exports = { tokenReply, digits };
