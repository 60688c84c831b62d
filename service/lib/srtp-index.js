'use strict';
// The SRTP packet index (RFC 3711, 3.3.1) for werift's SRTP contexts.
// werift counts a wrap of the 16-bit sequence number only when the packets
// on either side of it lie within 100 of it, and drops a packet that fails
// authentication without learning from it: a burst of more than 100 packets
// lost across the wrap (a busy relay's socket overflowing is enough) left
// every later packet of that stream undecryptable, so a publisher's feed went
// dark for every watcher while both ends still looked connected. The
// standard estimate takes the counter closest to the last packet's index,
// which holds for any gap under half the sequence space.

const path = require('node:path');

// The context class werift's SRTP sessions use (the package exports only its
// entry point).
const { Context } = require(path.join(path.dirname(require.resolve('werift')), '../../rtp/src/srtp/context/context.js'));

const HALF = 0x8000;

// `s` holds the stream's rollover counter and the last sequence number seen;
// on return the counter is the one of `seq`, as the caller encrypts or checks
// this packet with it (a decryption keeps `s` only when the packet is
// authentic).
function updateRolloverCount(seq, s) {
  if (s.rolloverHasProcessed) {
    const last = s.lastSequenceNumber;
    if (last < HALF) {
      // A late packet from before the wrap.
      if (seq - last > HALF && s.rolloverCounter > 0) s.rolloverCounter = (s.rolloverCounter - 1) >>> 0;
    } else if (last - HALF > seq) {
      s.rolloverCounter = (s.rolloverCounter + 1) >>> 0;
    }
  }
  s.rolloverHasProcessed = true;
  s.lastSequenceNumber = seq;
}

Context.prototype.updateRolloverCount = updateRolloverCount;

module.exports = { updateRolloverCount };
